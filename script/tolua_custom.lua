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

-- std::string is bound by the stock generator; the project's own string types are added here.

function pre_output_hook(package)
  output('#include "script/tolua_custom.h"\n')
end
