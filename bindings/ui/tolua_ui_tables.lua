-- The UI packages' rows of the generator's tables (script/tolua_custom.lua describes each table).

local function add(list, rows)
  for _, row in ipairs(rows) do
    table.insert(list, row)
  end
end

add(ZnvTranslatedExceptions, {
  -- The imageset manager's creating members.
  { "ZGUI::ImagesetManager", "create", nil, { "ZGUI::Exception" } },
  { "ZGUI::ImagesetManager", "createFromImageFile", nil, { "ZGUI::Exception" } },
  { "ZGUI::ImagesetManager", "createFromMemory", nil, { "ZGUI::Exception" } },
  -- Event sets: the value form of subscribeEvent, then the name form.
  { "ZGUI::EventSet", "subscribeEvent", 0, { "ZGUI::UnknownObjectException" } },
  { "ZGUI::EventSet", "subscribeEvent", 1, { "ZGUI::InvalidRequestException" } },
  -- Windows.
  { "ZGUI::Window", "rename", nil, { "ZGUI::Exception" } },
  { "ZGUI::Window", "setLookNFeel", nil, { "ZGUI::Exception" } },
  { "ZGUI::Window", "setWindowRenderer", nil, { "ZGUI::Exception" } },
  { "ZGUI::Window", "setProperty", nil, { "ZGUI::UnknownObjectException" } },
  { "ZGUI::Window", "subscribeEvent", 1, { "ZGUI::UnknownObjectException" } },
  -- Buttons, scrollbars and progress bars.
  { "ZGUI::ButtonBase", "setSelected", nil, { "ZGUI::Exception" } },
  { "ZGUI::RadioButton", "setGroupID", nil, { "any" } },
  { "ZGUI::Scrollbar", "setScrollPosition", nil, { "any" } },
  { "ZGUI::ProgressBar", "setProgress", nil, { "ZGUI::Exception" } },
  -- The System's setDefaultFont (the Font form hands a name on to the name form), and the window
  -- manager's creating and copying members.
  { "ZGUI::System", "setDefaultFont", nil, { "ZGUI::UnknownObjectException", "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::WindowManager", "createWindowUnique", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::WindowManager", "loadWindowLayout", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::WindowManager", "loadWindowLayoutUnique", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::WindowManager", "copyWindowProperties", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::WindowManager", "copyWindow", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::WindowManager", "copyWindowWithChild", nil, { "ZGUI::Exception", "std::exception", "any" } },
  -- Lists, combo boxes, trees and their items; a name lookup of an item's font or brush that
  -- finds nothing raises its exception's text.
  { "ZGUI::ListboxItem", "setSelectionBrushImage", 1, { "ZGUI::UnknownObjectException" } },
  { "ZGUI::ListboxTextItem", "setFont", nil, { "ZGUI::UnknownObjectException" } },
  { "ZGUI::Listbox", "addItem", nil, { "any" } },
  { "ZGUI::Listbox", "insertItem", nil, { "any" } },
  { "ZGUI::Listbox", "removeItem", nil, { "any" } },
  { "ZGUI::Listbox", "clearAllSelections", nil, { "any" } },
  { "ZGUI::Listbox", "setItemSelectStateByID", nil, { "any" } },
  { "ZGUI::Combobox", "getDropList", nil, { "any" } },
  { "ZGUI::Combobox", "getSelectedItem", nil, { "any" } },
  { "ZGUI::Combobox", "getListboxItemFromIndex", nil, { "any" } },
  { "ZGUI::Combobox", "findItemWithText", nil, { "any" } },
  { "ZGUI::Combobox", "setItemSelectState", nil, { "any" } },
  { "ZGUI::Tree", "findFirstItemWithText", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::Tree", "findNextItemWithText", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::Tree", "findFirstItemWithID", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::Tree", "findNextItemWithID", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::Tree", "insertItem", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::Tree", "setItemSelectState", 1, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::Tree", "ensureItemIsVisible", nil, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::Tree", "addItem", nil, { "any" } },
  { "ZGUI::Tree", "removeItem", nil, { "any" } },
  { "ZGUI::Tree", "clearAllSelections", nil, { "any" } },
  { "ZGUI::Tree", "setItemSelectState", 0, { "any" } },
  { "ZGUI::TreeItem", "setFont", nil, { "ZGUI::UnknownObjectException" } },
  { "ZGUI::TreeItem", "setSelectionBrushImage", 1, { "ZGUI::UnknownObjectException" } },
  -- The game's combo boxes, edit boxes, object slots and progress bars.
  { "ZGUI::SComboBox", "SetItemSelectStateByID", nil, { "ZGUI::Exception", "any" } },
  { "ZGUI::SEditBox", "Write", nil, { "any" } },
  { "ZGUI::SEditBox", "Overwrite", nil, { "ZGUI::Exception" } },
  { "ZGUI::SGameObject", "Clear", nil, { "any" } },
  { "ZGUI::SGameObject", "EndCoolDown", nil, { "any" } },
  { "ZGUI::SProgressBar", "StartAutoProgress", 1, { "ZGUI::Exception" } },
  { "ZGUI::SProgressBar", "StopAutoProgress", nil, { "any" } },
  { "ZGUI::SProgressBar", "CancelAutoProgress", nil, { "ZGUI::Exception" } },
  { "ZGUI::SMultiProgressBar", "SetCurBarNum", nil, { "any" } },
  -- The game's tables and trees.
  { "ZGUI::STable", "SetSelectedLine", nil, { "any" } },
  { "ZGUI::STable", "SetSelectedLineByID", nil, { "any" } },
  { "ZGUI::STable", "RemoveLineByID", nil, { "any" } },
  { "ZGUI::STable", "SetColumnNum", nil, { "any" } },
  { "ZGUI::STree", "SetItemSelectStateByID", nil, { "ZGUI::Exception", "any" } },
})

add(ZnvMemberHelpers, {
  -- bindings/ui/zgui/zgui_string.h
  { "ZGUI::String", "operator[]", "zguiLua_at" },
  { "ZGUI::String", "reserve", "zguiLua_reserve" },
  { "ZGUI::String", "resize", "zguiLua_resize" },
  { "ZGUI::String", "rfind", "zguiLua_rfind" },
  { "ZGUI::String", "operator==", "zguiLua_equal" },
  -- bindings/ui/zgui/zgui_iterators.h
  { "*", "__operator_increment", "zguiLua_next" },
  { "*", "__operator_decrement", "zguiLua_previous" },
  -- bindings/ui/zgui/zgui_fonts.h
  { "ZGUI::Font", "getCharAtPixel", "zguiLua_getCharAtPixel" },
  { "ZGUI::Image", "getSize", "zguiLua_getSize" },
  { "ZGUI::Image", "getOffsets", "zguiLua_getOffsets" },
  { "ZGUI::Image", "getOffsetX", "zguiLua_getOffsetX" },
  { "ZGUI::Image", "getOffsetY", "zguiLua_getOffsetY" },
  { "ZGUI::Imageset", "getImageSize", "zguiLua_getImageSize" },
  { "ZGUI::Imageset", "getImageWidth", "zguiLua_getImageWidth" },
  { "ZGUI::Imageset", "getImageHeight", "zguiLua_getImageHeight" },
  { "ZGUI::Imageset", "getImageOffset", "zguiLua_getImageOffset" },
  { "ZGUI::Imageset", "getImageOffsetX", "zguiLua_getImageOffsetX" },
  { "ZGUI::Imageset", "getImageOffsetY", "zguiLua_getImageOffsetY" },
  { "ZGUI::Imageset", "defineImage", "zguiLua_defineImage" },
  { "ZGUI::ImagesetManager", "get", "zguiLua_find" },
  { "ZGUI::ImagesetManager", "create", "zguiLua_create" },
  { "ZGUI::ImagesetManager", "createFromImageFile", "zguiLua_createFromImageFile" },
  { "ZGUI::ImagesetManager", "createFromMemory", "zguiLua_createFromMemory" },
  { "ZGUI::ImagesetManager", "getIterator", "zguiLua_getIterator" },
  -- bindings/ui/zgui/window_glue.h
  { "ZGUI::EventSet", "LuaFunctorSubscribeEvent", "zguiLua_LuaFunctorSubscribeEvent" },
  { "ZGUI::EventSet", "zguiLua_getEventIterator", "zguiLua_getEventIterator" },
  { "ZGUI::EventConnection", "connected", "zguiLua_connected" },
  { "ZGUI::EventConnection", "disconnect", "zguiLua_disconnect" },
  { "ZGUI::Window", "LuaFunctorSubscribeEvent", "zguiLua_LuaFunctorSubscribeEvent" },
  { "ZGUI::Window", "zguiLua_getEventIterator", "zguiLua_getEventIterator" },
  { "ZGUI::Window", "GetWindowTree", "zguiLua_GetWindowTree" },
  { "ZGUI::Window", "isWritingXMLAllowed", "zguiLua_isWritingXMLAllowed" },
  { "ZGUI::Window", "setWritingXMLAllowed", "zguiLua_setWritingXMLAllowed" },
  { "ZGUI::Window", "getActiveChild", "zguiLua_getActiveChild" },
  { "ZGUI::Window", "getRootWindow", "zguiLua_getRootWindow" },
  { "ZGUI::Window", "moveToFront", "zguiLua_moveToFront" },
  { "ZGUI::Window", "getTooltip", "zguiLua_getTooltip" },
  { "ZGUI::Window", "setMouseCursor", "zguiLua_setMouseCursor" },
  { "ZGUI::Window", "setPosition", "zguiLua_setPosition" },
  { "ZGUI::Window", "setXPosition", "zguiLua_setXPosition" },
  { "ZGUI::Window", "setYPosition", "zguiLua_setYPosition" },
  { "ZGUI::Window", "setWidth", "zguiLua_setWidth" },
  { "ZGUI::Window", "setHeight", "zguiLua_setHeight" },
  { "ZGUI::Window", "getAbsoluteSize", "zguiLua_getAbsoluteSize" },
  { "ZGUI::Window", "setAbsolutePosition", "zguiLua_setAbsolutePosition" },
  -- bindings/ui/zgui/system_glue.h
  { "ZGUI::System", "zguiLua_System_isSystemKeyDown", "zguiLua_System_isSystemKeyDown" },
  { "ZGUI::System", "zguiLua_getEventIterator", "zguiLua_getEventIterator" },
  { "ZGUI::WindowManager", "zguiLua_getEventIterator", "zguiLua_getEventIterator" },
  -- bindings/ui/zgui/widget_glue.h
  { "ZGUI::TreeItem", "setTextColours", "zguiLua_setTextColours" },
  { "ZGUI::TreeItem", "setOwnerWindow", "zguiLua_setOwnerWindow" },
  { "ZGUI::TreeItem", "getButtonLocation", "zguiLua_getButtonLocation" },
  -- bindings/ui/gameui/widgets1_glue.h: a static member done by the glue.
  { "ZGUI::SEditBox", "SWidgetSetElemInfoTextColor", "ZGUI::SWidgetSetElemInfoTextColor" },
})

add(ZnvOwnedResults, {
  { "ZGUI::SPathWindow", "GetPoint" },
})

add(ZnvVariableAccess, {
  -- bindings/ui/gameui/widgets2_glue.h
  { "ZGUI::STableColumn", "self->Width", "self->width" },
  { "ZGUI::STableLine", "self->m_Selected", "ZGUI::STableLineSelected(self)" },
})
