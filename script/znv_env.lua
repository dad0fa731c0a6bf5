-- Prelude of every script environment: the global guard, require through the file layer, the
-- debugger's evaluation helpers, and print/loadfile/dofile/require routed through the host.
local Zenvor = Zenvor
local error, pairs, pcall, rawget, rawset = error, pairs, pcall, rawget, rawset
local loadstring, setfenv, setmetatable, tostring, type = loadstring, setfenv, setmetatable, tostring, type
local concat, byte = table.concat, string.byte
local G = _G

function Zenvor.GlobalModiMode(nEnable)
  if nEnable == 0 then
    setmetatable(G, { __newindex = function() error("Can't create global var...", 2) end })
  else
    setmetatable(G, nil)
  end
end

function Zenvor.Require(filename)
  if Zenvor.IsLoaded(filename) == 0 then
    Zenvor.Dofile(filename)
  end
end

local Debug = { StackFrame = nil, FrameEnv = nil, C2SRPCGate = nil, S2CRPCGate = nil }
Zenvor.Debug = Debug

-- Names read in an evaluation scope resolve to the current frame's locals, then its upvalues,
-- then its environment table.
Debug.ExcEnvMt = {
  __index = function(t, k)
    local v = Debug.GetLocal(k)
    if v ~= nil then return v end
    v = Debug.GetUpValue(k)
    if v ~= nil then return v end
    local env = Debug.FrameEnv
    if type(env) == "table" then return rawget(env, k) end
    return nil
  end,
  __newindex = function(t, k, v)
    if Debug.SetLocal(k, v) == 1 then return end
    if Debug.SetUpValue(k, v) == 1 then return end
    local env = Debug.FrameEnv
    if type(env) == "table" then rawset(env, k, v) end
  end,
}

function Debug.DumpExp(v)
  local t = tolua.type(v)
  if type(v) == "table" then
    local parts = {}
    for k, x in pairs(v) do
      parts[#parts + 1] = "[" .. tostring(k) .. "]=" .. tostring(x)
    end
    return t, "{" .. concat(parts, ",") .. "}"
  end
  return t, tostring(v)
end

-- Text from the front end: precompiled chunks are never loaded.
local function CompileInScope(text)
  if type(text) ~= "string" or byte(text, 1) == 27 then return nil end
  local f = loadstring(text)
  if not f then return nil end
  setfenv(f, setmetatable({}, Debug.ExcEnvMt))
  return f
end

function Debug:ExpParseToDumpAtLayer(text)
  if type(text) ~= "string" then return "Unkown", "Unkown" end
  local f = CompileInScope("return " .. text)
  if not f then return "Unkown", "Unkown" end
  local ok, v = pcall(f)
  if not ok then return "Unkown", "Unkown" end
  return Debug.DumpExp(v)
end

function Debug:DoStringAtLayer(text)
  local f = CompileInScope(text)
  if not f then return end
  local ok, err = pcall(f)
  if not ok then G.print(err) end
end

print = Zenvor.Print
loadfile = Zenvor.Loadfile
dofile = Zenvor.Dofile
require = Zenvor.Require
module = nil
