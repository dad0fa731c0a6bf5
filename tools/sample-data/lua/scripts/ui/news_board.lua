-- The news board: the menu's News fetches the publisher's notice from the update server (the
-- address launcher.cfg names) and the chat box shows it.
NewsBoard = NewsBoard or { Asked = 0, Told = 0 }
function NewsBoard.BaseUrl()
  if NewsBoard.Base then return NewsBoard.Base end
  local make = SCreateAutoDelIniCfgCreator('./launcher.cfg')
  if not make then return end
  make:BeginDecSection('Cfg')
  make:DecKeyStr('BaseUrl', 256)
  make:EndDecSection()
  local ini = make:DoCreate()
  local base = ini and ini:GetStr(0, 0)
  if base and base ~= '' then NewsBoard.Base = base end
  return NewsBoard.Base
end
function NewsBoard.OnNews()
  local base = NewsBoard.BaseUrl()
  if not base then MainUI.AddChat('No news to be had') return end
  NewsBoard.Asked = NewsBoard.Asked + 1
  -- The page is fetched and answered before the call returns (OnPlayerEvent.IERet), or not at all.
  GameUI.SUIAppController:Instance():OpenIE(base .. 'news.txt', 0)
end
UiKit.On('OnPlayerEvent', 'IERet', function(text)
  NewsBoard.Told = NewsBoard.Told + 1
  NewsBoard.Text = tostring(text or '')
  MainUI.AddChat('News: ' .. NewsBoard.Text)
end)
