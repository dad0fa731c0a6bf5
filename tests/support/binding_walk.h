// The native functions a script environment's bindings hold, found by a script: for the tests and
// fuzz targets that call every one of them.
#pragma once

namespace znvtest {

// A chunk that answers a function walk(native, left, skip): the entries {name, function, class
// table or false} of every native function the globals hold (not the base library's, not those
// named in the table `skip`) and the class and module tables below them hold, but those whose
// name `left(name)` takes; sorted by name. A class's methods live in its table, which is also its
// objects' metatable; its member accessors in the table's ".get" and ".set"; modules (ZGUI,
// GameUI) hold class tables. `native(v)` tells a native function (the client's scripts have no
// debug library to tell one).
inline const char* const kBindingWalkLua = R"lua(
local base = {}
for name in ('assert collectgarbage dofile error getfenv getmetatable ipairs load loadfile loadstring module next '
    .. 'pairs pcall print rawequal rawget rawset require select setfenv setmetatable tonumber tostring type unpack '
    .. 'xpcall gcinfo newproxy'):gmatch('%S+') do base[name] = true end
local libs = {string = 1, table = 1, math = 1, io = 1, os = 1, debug = 1, coroutine = 1, package = 1, _G = 1,
  tolua = 1}
return function(native, left, skip)
  local entries, seen = {}, {}
  local function walk(prefix, t, class, depth)
    if seen[t] or depth > 3 then return end
    seen[t] = true
    for k, v in pairs(t) do
      if type(k) == 'string' and k:sub(1, 2) ~= '__' then
        local full = prefix .. k
        if native(v) and not left(k) then
          entries[#entries + 1] = {full, v, class}
        elseif type(v) == 'table' and (k == '.get' or k == '.set') then walk(prefix .. k .. '.', v, class, depth + 1)
        elseif type(v) == 'table' and k:sub(1, 1) ~= '.' then walk(prefix .. k .. '.', v, v, depth + 1) end
      end
    end
  end
  for k, v in pairs(_G) do
    if type(k) == 'string' then
      if native(v) and not base[k] and not (skip and skip[k]) and not left(k) then entries[#entries + 1] = {k, v, false}
      elseif type(v) == 'table' and not libs[k] then walk(k .. '.', v, v, 0) end
    end
  end
  table.sort(entries, function(a, b) return a[1] < b[1] end)
  return entries
end
)lua";

}  // namespace znvtest
