-- Shared customisation of tolua++5.1 (passed with -L) for every binding package of the client.

-- Integer arguments and results go through SLuaNumber, which saturates instead of a raw cast.
_basic_ctype.znvint = "lua_Number"
for _, t in ipairs({ "int", "short", "long", "char" }) do
  _basic[t] = "znvint"
end

-- Every bound function is registered through the guard that turns native exceptions into Lua errors.
local register_function = classFunction.register
function classFunction:register(pre)
  local cname = self.cname
  if self.name == 'new' then
    -- The stock code appends "_local" to the registered name, which would land behind the guard.
    if not self:check_public_access() or self.parent.flags.pure_virtual then
      return
    end
    output(pre .. 'tolua_function(tolua_S,"' .. self.lname .. '",znv_tolua_guard<' .. cname .. '>);')
    output(pre .. 'tolua_function(tolua_S,"new_local",znv_tolua_guard<' .. cname .. '_local>);')
    output(pre .. 'tolua_function(tolua_S,".call",znv_tolua_guard<' .. cname .. '_local>);')
    return
  end
  self.cname = "znv_tolua_guard<" .. cname .. ">"
  register_function(self, pre)
  self.cname = cname
end

-- Array accessors: the stock index conversion is a raw cast and the stock setter stores an object
-- element unchecked (a nil or foreign userdata would be dereferenced). Their lines are rewritten
-- as they are written; the element type is taken from the getter's push, written first.
local array_supcode = classArray.supcode
local stock_output = output
local in_array = false
local in_setter = false
local element = nil
local check_after_endif = false

function classArray:supcode()
  in_array = true
  element = nil
  array_supcode(self)
  in_array = false
end

local function array_line(line)
  if string.find(line, "^%s*static int") then
    in_setter = string.find(line, "tolua_set_", 1, true) ~= nil
  end
  if string.find(line, "tolua_index = (int)tolua_tonumber(tolua_S,2,0);", 1, true) then
    stock_output(" tolua_index = znv_tolua_index(tolua_S,2);")
    return true
  end
  if not in_setter and string.find(line, "tolua_pushusertype", 1, true) then
    local _, _, name = string.find(line, '"([^"]+)"%);')
    if name then
      element = { name = name, byvalue = string.find(line, "(void*)&", 1, true) ~= nil }
    end
  end
  if in_setter and string.find(line, '"array indexing out of range."', 1, true) then
    check_after_endif = element ~= nil
  elseif check_after_endif and string.find(line, "^#endif") then
    stock_output(line)
    check_after_endif = false
    local nil_test = ""
    if element.byvalue then
      nil_test = "tolua_isvaluenil(tolua_S,3,&tolua_err) || "
    end
    stock_output(" {")
    stock_output("  tolua_Error tolua_err;")
    stock_output("  if (" .. nil_test .. '!tolua_isusertype(tolua_S,3,"' .. element.name .. '",0,&tolua_err))')
    stock_output('   tolua_error(tolua_S,"#vinvalid type in variable assignment.",&tolua_err);')
    stock_output(" }")
    return true
  end
  return false
end

function output(...)
  if in_array then
    local parts = {}
    for _, v in ipairs({ ... }) do
      table.insert(parts, tostring(v))
    end
    if array_line(table.concat(parts)) then
      return
    end
  end
  stock_output(...)
end

-- std::string is bound by the stock generator; the project's own string types are added here.

function pre_output_hook(package)
  output('#include "script/tolua_custom.h"\n')
end
