// Writes a minimal client data root for tests and local runs: every registered configuration
// table with its name row, updatable-flag row and one data row, the INI files, string
// resources, the text filter, script texts and name tables, the native function table and the
// start-up scripts (logic frame, configuration hook, server call table, user functions, UI main).
// Files end their lines with CR LF.
#pragma once

#include <cstdint>
#include <string>

struct SCfgListCreators;

// False when a file cannot be written. The root folder is created when missing. The tables are
// those of the start-up lists with the logic layer's configuration creators (its links table's).
bool SWriteSampleDataRoot(const char* root, const SCfgListCreators& creators);

// What the play session's scenario needs of a data root that SWriteSampleDataRoot wrote: the
// fight on the meadow, the fighters' and the Guide's character templates, the shop, the skill's
// cooldown and effects, a bag of 24 cells and stacks of 20, the characters' AI script (a character
// talked to turns to the speaker) and the server's script calls.
bool SWriteSampleSessionData(const char* root);
// The glade's pilgrims the client places itself: their template, the spawn group a script calls
// out, and the spot (logic x, y) they stand around, within the range.
constexpr int32_t kPilgrimTemplate = 12;
constexpr const char* kPilgrimGroup = "pilgrims";
constexpr int32_t kPilgrimX = 450, kPilgrimY = 650, kPilgrimRange = 120;
// The glade's wisp: its missile template and where its spawn point places it.
constexpr int32_t kWispTemplate = 3, kWispX = 1450, kWispY = 1450;
// The glade's shrine (trap 2 of the glade, style 0: no walk sets it off), where a pilgrim who has
// prayed goes (the character AI's nearest trap): its spot (logic x, y) and radius.
constexpr int32_t kShrineTrap = 2;
constexpr int32_t kShrineX = 650, kShrineY = 800, kShrineRange = 60;
// The hollow's mouth on the glade (trap 3, of the instance choice's group 1 and no map of its own):
// the way into the instances of that group, which the choice opens. Its style (1) is neither the
// walk's (-1) nor the places' the characters seek (0).
constexpr int32_t kHollowMouthTrap = 3;
constexpr int32_t kHollowMouthX = 1150, kHollowMouthY = 1050, kHollowMouthRange = 80;
// The life skill the herbalist's bench (crafting shop 2, a life-skill shop) asks of its recipe;
// the role has not learnt it.
constexpr int32_t kSampleHerbalismSkill = 50;

// Writes the sample world's engine files (textures, the map with its navigation, the character,
// music and sounds) below root through the engine's own writers; false with a reason in error.
bool SWriteSampleWorldRoot(const char* root, std::string* error);

// The client settings "./gamesettings.ini" (the dump server, folders and the UI's resource
// language), written through `write` (root, relative path, text).
bool SWriteSampleGameSettings(const std::string& root,
                              bool (*write)(const std::string&, const std::string&, const std::string&),
                              const std::string& dumpUrl = std::string());

// The UI files of the data root (below "./ui/": configuration files, imageset and its engine
// texture, font, scheme, look file, "znv_logo.layout" and "login.layout"), written through `write`
// (root, relative path, text). The logo windows show the texture's two colours (0xRRGGBB).
bool SWriteSampleUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&));
uint32_t SSampleUiFirstLogoColour();

// The screens a player meets (below "./ui/" and "./scripts/ui/"): the imageset "ZnvSession", the
// layouts "login_screen.layout", "role_screen.layout" and "main_ui.layout" and their scripts,
// which znv_main.lua loads over the client's login manager. The looks and theme mappings go into
// the sample look file and scheme.
bool SWriteSampleSessionUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&));
std::string SSampleSessionThemeMappings();
std::string SSampleSessionLooks();
// The plates over the characters' heads: the layout "head_info.layout" and its script, which the
// session's main script loads.
bool SWriteSampleHeadUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&));
// The help page over the game interface, of the toolkit's own widgets: the layout
// "help_page.layout" (written through the toolkit's XML serializer), its script and the pixmap
// font "ZnvMarks"; its looks and theme mappings go into the sample look file and scheme.
bool SWriteSampleHelpUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&));
std::string SSampleHelpThemeMappings();
std::string SSampleHelpLooks();
// The colour (0xRRGGBB) of a "ZnvSession" image, 0 for an unknown name.
uint32_t SSampleSessionColour(const char* image);
uint32_t SSampleUiSecondLogoColour();

// Writes what an unattended local run of the client needs below dir:
//   bundle/  res/sample.7z (a sample data root with the sample world), version.ini (1.0.0.0 throughout), launcher.cfg
//            whose addresses all lie below baseUrl
//   web/     version.cfg (latest 1.0.0.1: an update), jb/version.cfg (1.0.0.0), updatetips.ini,
//            serverlist.7z and serverlist.crc, for a local HTTP server serving baseUrl; the update's
//            list 1_0_0_1/armv7/op/updatelist.spk with its single file updatenote.7z (installed as
//            updatenote.txt) and its pack patch pak_1.0.0.0_1.0.0.1.zip (a new
//            scripts/base/znv_logic_cfghook.lua that prints where it was read from)
//   data/    empty: the first run fills it
// With gameServer ("host:port"), the server list names that game server (area "Local", server
// "Local world"). False when a file cannot be written.
bool SWriteSampleLocalRun(const char* dir, const char* baseUrl, const SCfgListCreators& creators,
                          const char* gameServer = nullptr);
