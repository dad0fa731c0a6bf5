-- Dialogue 1, the Guide's task offer: the heading the dialogue panel shows above his words.
DiagEnv.Headings = DiagEnv.Headings or {}
DiagEnv.Headings[1] = 'Bandits on the meadow'
