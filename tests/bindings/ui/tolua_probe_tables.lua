-- The binding test's probe: its rows of the generator's tables.

for _, row in ipairs({
  { "ZGUI::BindingProbe", "fail", 0, { "ZGUI::Exception", "std::exception", "any" } },
  { "ZGUI::BindingProbe", "failStd", nil, { "ZGUI::InvalidRequestException", "std::exception", "any" } },
  { "ZGUI::BindingProbe", "failAny", nil, { "ZGUI::Exception", "any" } },
}) do
  table.insert(ZnvTranslatedExceptions, row)
end
