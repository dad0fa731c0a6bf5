-- Shared customisation of tolua++5.1 (passed with -L) for every binding package of the client.

-- Integer arguments and results go through SLuaNumber, which saturates instead of a raw cast.
_basic_ctype.znvint = "lua_Number"
for _, t in ipairs({ "int", "short", "long", "char" }) do
  _basic[t] = "znvint"
end

-- Exception translation of listed members: {class type, Lua name, overload number (nil: every
-- overload), kinds caught in this order}. A kind is a toolkit exception type, "std::exception" or
-- "any" (any other). (The generator's loader rewrites three dots in this file.) The member's
-- wrapper is called through a translator that raises
-- "Exception of type 'T' was thrown by function 'f'\nMessage: m" (cut to 511 characters).
ZnvTranslatedExceptions = {}

-- Members whose script face differs from the native member of that name, or that the native class
-- lacks: {class type or "*" for any, native name, helper}. The call goes to helper(self, args...);
-- the checks and the self-check text stay those of the member.
ZnvMemberHelpers = {}

-- Members whose returned pointer is a new object that the script owns (nil for null): {class type,
-- Lua name}.
ZnvOwnedResults = {}

local function owned_results(f, text)
  for _, row in ipairs(ZnvOwnedResults) do
    if f.parent and row[1] == f.parent.type and row[2] == f.lname then
      text = string.gsub(text, "tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,",
                         "znv_tolua_pushowned(tolua_S,(void*)tolua_ret,")
    end
  end
  return text
end

local function reroute_calls(f, text)
  if not f.parent or not f.parent.type then
    return text
  end
  for _, row in ipairs(ZnvMemberHelpers) do
    if row[1] == f.parent.type or row[1] == "*" then
      local call = "self->" .. row[2] .. "("
      local s, e = string.find(text, call, 1, true)
      while s do
        local rest = string.sub(text, e + 1)
        local sep = string.sub(rest, 1, 1) == ")" and "" or ","
        text = string.sub(text, 1, s - 1) .. row[3] .. "(self" .. sep .. rest
        s, e = string.find(text, call, s + 1, true)
      end
      -- A static member is called through its class's name.
      if row[1] ~= "*" then
        local static = row[1] .. "::" .. row[2] .. "("
        s, e = string.find(text, static, 1, true)
        while s do
          text = string.sub(text, 1, s - 1) .. row[3] .. "(" .. string.sub(text, e + 1)
          s, e = string.find(text, static, s + 1, true)
        end
      end
    end
  end
  return text
end

local function translation_of(f)
  if f.name == 'new' or not f.parent or not f.parent.type then
    return nil
  end
  local overload = tonumber(string.sub(f.cname, -2))
  for _, row in ipairs(ZnvTranslatedExceptions) do
    if row[1] == f.parent.type and row[2] == f.lname and (row[3] == nil or row[3] == overload) then
      return row[4]
    end
  end
  return nil
end

-- The self check comes right after the object is fetched, before the argument locals: the
-- function's text is collected as written, the check's line moves behind the fetch's line.
local function move_self_check(text)
  local fetch_end = select(2, string.find(text, "self = [^\n]-tolua_tousertype%s*%(tolua_S,1,0%);\n"))
  if not fetch_end then
    return text
  end
  local cs, ce = string.find(text, "[^\n]*if %(!self%) tolua_error%(tolua_S,\"invalid 'self' in function[^\n]*\n", fetch_end + 1)
  if not cs then
    return text
  end
  return string.sub(text, 1, fetch_end) .. string.sub(text, cs, ce) .. string.sub(text, fetch_end + 1, cs - 1) ..
         string.sub(text, ce + 1)
end

local function_supcode = classFunction.supcode
function classFunction:supcode(a1, a2)
  -- Constructors write their "_local" twin through a nested call with an argument; they have no
  -- self to check.
  if self.name == 'new' then
    return function_supcode(self, a1, a2)
  end
  local pieces = {}
  local saved = _OUTPUT
  _OUTPUT = {
    write = function(_, p1, p2, p3, p4, p5, p6, p7, p8)
      for _, v in ipairs({ p1, p2, p3, p4, p5, p6, p7, p8 }) do table.insert(pieces, tostring(v)) end
    end,
  }
  function_supcode(self, a1, a2)
  _OUTPUT = saved
  local text = table.concat(pieces)
  -- A member's self check takes the short way for an object of exactly its class.
  text = string.gsub(text, "!tolua_isusertype%(tolua_S,1,", "!znv_tolua_isself(tolua_S,1,")
  text = move_self_check(text)
  -- Once the self check passed, a userdata's object is read without tolua++'s general fetch.
  if string.find(text, "!znv_tolua_isself(tolua_S,1,", 1, true) then
    text = string.gsub(text, "(self = %([^)]*%)%s*)tolua_tousertype%(tolua_S,1,0%);", "%1znv_tolua_selfobject(tolua_S);")
  end
  -- A function bound from outside its class is named after its glue function in the stock self
  -- check; scripts know it by its Lua name.
  if string.find((self.mod or "") .. " " .. (self.type or ""), "tolua_outside", 1, true) and self.name ~= self.lname then
    text = string.gsub(text, "invalid 'self' in function '" .. string.gsub(self.name, "%W", "%%%0") .. "'",
                       "invalid 'self' in function '" .. self.lname .. "'")
  end
  _OUTPUT:write(owned_results(self, reroute_calls(self, text)))
  local kinds = translation_of(self)
  if kinds then
    -- A function bound from outside its class is named by its Lua name, as in its self check.
    local fname = self.name
    if string.find((self.mod or "") .. " " .. (self.type or ""), "tolua_outside", 1, true) then
      fname = self.lname
    end
    output("static int " .. self.cname .. "_xlat(lua_State* tolua_S)")
    output("{")
    output(" char znv_text[512];")
    output(" try {")
    output("  return " .. self.cname .. "(tolua_S);")
    output(" } catch (void*) {")
    output("  throw;")
    for _, kind in ipairs(kinds) do
      if kind == "any" then
        output(" } catch (" .. string.rep(".", 3) .. ") {")
        output('  snprintf(znv_text, sizeof(znv_text), "Unknown exception thrown by function \'%s\'", "' .. fname .. '");')
      else
        output(" } catch (const " .. kind .. "& e) {")
        output('  znv_tolua_exception_text(znv_text, sizeof(znv_text), "' .. kind .. '", "' .. fname .. '", e);')
      end
    end
    output(" }")
    output(" lua_pushstring(tolua_S, znv_text);")
    output(" return lua_error(tolua_S);")
    output("}")
  end
end

-- Every bound function is registered through the guard that turns native exceptions into Lua errors.
local register_function = classFunction.register
function classFunction:register(pre)
  local cname = self.cname
  if translation_of(self) then
    cname = cname .. "_xlat"
  end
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
  local own = self.cname
  self.cname = "znv_tolua_guard<" .. cname .. ">"
  register_function(self, pre)
  self.cname = own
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

local in_open = false
local package_register = classPackage.register
function classPackage:register(pre)
  in_open = true
  package_register(self, pre)
  in_open = false
end

function output(...)
  -- Every package opens the state with the checked cast in place of tolua++'s own.
  local line = { ... }
  if line[2] == nil and line[1] == " tolua_open(tolua_S);" then
    stock_output(" znv_tolua_open(tolua_S);")
    return
  end
  -- and once its classes are registered, scripts can add members to their class tables.
  if in_open and line[2] == nil and line[1] == " return 1;" then
    stock_output(" znv_tolua_classes(tolua_S);")
    in_open = false
  end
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
-- A toolkit String declared through its alias ZGUI::LuaString is a Lua string (bindings/ui/zgui);
-- declare such parameters by value, as a reference would come back as an extra result.
_basic["ZGUI::LuaString"] = "zguistring"
_basic["LuaString"] = "zguistring"
_basic_ctype.zguistring = "const ZGUI::String&"
-- An item's user data (bindings/ui/zgui): a light userdata's address, a bound object's pointer,
-- nil for null.
_basic["ZGUI::UserData"] = "zguiuserdata"
_basic["UserData"] = "zguiuserdata"
_basic_ctype.zguiuserdata = "void*"

function pre_output_hook(package)
  output('#include "script/tolua_custom.h"\n')
end

-- Variables whose native member is reached otherwise than by the name they are declared (and
-- self-checked) under: {class type, text the generator writes, replacement}.
ZnvVariableAccess = {}

local variable_supcode = classVariable.supcode
function classVariable:supcode()
  local pieces = {}
  local saved = _OUTPUT
  _OUTPUT = {
    write = function(_, p1, p2, p3, p4, p5, p6, p7, p8)
      for _, v in ipairs({ p1, p2, p3, p4, p5, p6, p7, p8 }) do table.insert(pieces, tostring(v)) end
    end,
  }
  variable_supcode(self)
  _OUTPUT = saved
  local text = table.concat(pieces)
  local owner = self.parent and self.parent.type
  -- A member variable's self must be an object of its class, as a method's is: anything else
  -- gets the accessor's self error instead of being read or written as that class.
  if owner then
    text = string.gsub(text, "(self = %([^)]*%)%s*)tolua_tousertype%(tolua_S,1,0%);",
                       "%1znv_tolua_toself(tolua_S,1,\"const " .. owner .. "\");")
  end
  for _, row in ipairs(ZnvVariableAccess) do
    if row[1] == owner then
      local s, e = string.find(text, row[2], 1, true)
      while s do
        text = string.sub(text, 1, s - 1) .. row[3] .. string.sub(text, e + 1)
        s, e = string.find(text, row[2], s + string.len(row[3]), true)
      end
    end
  end
  _OUTPUT:write(text)
end

-- The class tables of the packages being generated: Lua files that add their rows to the tables
-- above, named by -E tables=<file>|<file> (cmake/ZnvTolua.cmake). The toolkit's and the game's
-- classes are known by the bindings that declare them.
for path in string.gmatch(_extra_parameters and _extra_parameters.tables or "", "[^|]+") do
  dofile(path)
end
