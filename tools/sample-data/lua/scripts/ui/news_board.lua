-- The publisher's news: the page the game's UI settings name, fetched by the app (not in the game's
-- own page view). The login screen's and the game menu's News buttons each say where its text goes.
NewsBoard = NewsBoard or { Asked = 0, Told = 0 }
function NewsBoard.Url()
  if NewsBoard.Page == nil then
    NewsBoard.Page = ''
    local make = SCreateAutoDelIniCfgCreator('./settings/ui/news.ini')
    if not make then return NewsBoard.Page end
    make:BeginDecSection('News')
    make:DecKeyStr('Url', 200)
    make:EndDecSection()
    local ini = make:DoCreate()
    NewsBoard.Page = ini and ini:GetStr(0, 0) or ''
  end
  return NewsBoard.Page
end
-- Fetches the page for `tell(text)`; false when the settings name no page.
function NewsBoard.Fetch(tell)
  local url = NewsBoard.Url()
  if url == '' then return false end
  NewsBoard.Asked = NewsBoard.Asked + 1
  NewsBoard.Tell = tell
  -- The app answers through OnPlayerEvent.IERet, before the call returns or not at all.
  GameUI.SUIAppController:Instance():OpenIE(url, 0)
  return true
end
UiKit.On('OnPlayerEvent', 'IERet', function(text)
  local tell = NewsBoard.Tell
  if not tell then return end
  NewsBoard.Tell = nil
  NewsBoard.Told = NewsBoard.Told + 1
  NewsBoard.Text = tostring(text or '')
  tell(NewsBoard.Text)
end)
