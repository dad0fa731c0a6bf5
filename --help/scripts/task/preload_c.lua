TaskEnv = {}
