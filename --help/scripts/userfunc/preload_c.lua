UserFunc = {}
