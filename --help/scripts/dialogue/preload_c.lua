DiagEnv = {}
