-- The screens a player meets, loaded once the UI is up; the login screen shows first.
if ZGUI and ZGUI.WindowManager then
  dofile('./scripts/ui/ui_kit.lua')
  dofile('./scripts/ui/login_screen.lua')
  dofile('./scripts/ui/role_screen.lua')
  dofile('./scripts/ui/main_ui.lua')
  dofile('./scripts/ui/leave_game.lua')
  dofile('./scripts/ui/news_board.lua')
  dofile('./scripts/ui/voice_memo.lua')
  dofile('./scripts/ui/mail_box.lua')
  dofile('./scripts/ui/bag_sort.lua')
  dofile('./scripts/ui/bag_tools.lua')
  dofile('./scripts/ui/team_line.lua')
  dofile('./scripts/ui/bag_store.lua')
  dofile('./scripts/ui/head_info.lua')
  dofile('./scripts/ui/speech_bubble.lua')
  dofile('./scripts/ui/help_page.lua')
  -- Windows with tooltip text show it in the game's tooltip while a finger rests on them.
  ZGUI.System:getSingleton():setDefaultTooltip('ZnvS/Tooltip')
  UiKit.LoadScreen('main_ui.layout')
  UiKit.LoadScreen('role_screen.layout')
  UiKit.LoadScreen('login_screen.layout')
  MainUI.Hide()
  RoleScreen.Show(false, false)
  LoginScreen.Show(true)
  LoginScreen.Refresh()
  -- A newer server list, if the list's server has one, fills the table again when it comes.
  LoginMgr:ReqDownloadSvrList()
end
