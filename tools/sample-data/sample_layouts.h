// The sample's layout files, built as window trees in a UI of their own and written by the
// toolkit's layout writer.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One window of a sample layout. A window of type "AutoWindow" is one its parent's look made:
// its name is the suffix after the parent's name, and only its properties and children are set.
// A window of type "=NAME" is made as the editor copies one, from the description of the window
// NAME made before it (its type and properties), and then given its own properties.
struct SSampleWnd {
    std::string type, name;
    // Set in this order (a count before the entries it makes).
    std::vector<std::pair<std::string, std::string>> props;
    // Script handlers by event id.
    std::vector<std::pair<int, std::string>> events;
    std::vector<SSampleWnd> kids;
};

// A layout file below ./ui/layouts/ and its window tree.
struct SSampleLayout {
    std::string file;
    SSampleWnd root;
};

// Every sample layout: the logo and login windows', then the session's screens, the head plates
// and speech bubbles, then the help page.
std::vector<SSampleLayout> SSampleLayouts();
std::vector<SSampleLayout> SSampleSessionLayouts();
std::vector<SSampleLayout> SSampleHeadLayouts();
std::vector<SSampleLayout> SSampleHelpLayouts();

// The UI's sound table: each sound's name and its file.
typedef std::vector<std::pair<std::string, std::string>> SSampleSounds;

// Builds each layout's tree through the editor's operations in a UI without renderer over the UI
// files already below `root` (configuration, imagesets, fonts, scheme and looks), and gives each
// tree as the toolkit writes it, in the order given; with `sounds`, the UI's sound table edited in
// the same UI to hold them alone and written by the toolkit into `soundText`. False when the UI
// cannot start, a window cannot be made or the sound table does not come out as given.
bool SBuildSampleLayoutTexts(const std::string& root, const std::vector<SSampleLayout>& layouts,
                             std::vector<std::string>* texts, const SSampleSounds* sounds = nullptr,
                             std::string* soundText = nullptr);

// SBuildSampleLayoutTexts, each text written to ./ui/layouts/FILE and, with a `soundFile`, the
// sound table to that file.
bool SWriteSampleLayouts(const std::string& root, const std::vector<SSampleLayout>& layouts,
                         bool (*write)(const std::string&, const std::string&, const std::string&),
                         const SSampleSounds& sounds = {}, const std::string& soundFile = "");

// The session's UI sounds: the buttons' tap, the level-up and the bag's as it opens and closes.
SSampleSounds SSampleSessionSounds();
