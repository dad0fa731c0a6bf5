MovieEnv = MovieEnv or {}
function MovieEnv:Load1() end
