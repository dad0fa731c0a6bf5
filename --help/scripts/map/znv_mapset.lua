G_MapSet = {}
