// Registration of the toolkit package: module ZGUI with its class tables and bases, constants,
// key codes and event ids, the generated member packages, then the embedded Lua helpers.
#include "bindings/ui/zgui/zgui_open.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <string>

#include "bindings/ui/class_casts.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"

namespace {

// One name and number pair for a script-visible constant. The pairs carry no module name:
// constants() writes them into whichever table is on top of the Lua stack, so the place of the
// call in tolua_ZGUI_open decides whether a pair lands in ZGUI or in ZGUI.Key.
struct Constant {
    // Becomes the table key exactly as spelled, case included. Lua makes its own copy of the
    // string.
    const char* name;
    // Held as Lua's own number type, so enumerators, event ids and the negative cursor value share
    // one table type and reach the script with their sign intact.
    lua_Number value;
};

// Lua class name and base class name ("" for none).
struct ClassShell {
    // Unqualified name, the key in the ZGUI table. classes() prefixes it with ZGUI:: to get the
    // type name, and that result must also stand in kTypes.
    const char* name;
    // Fully qualified, unlike name, because tolua++ uses it as it stands to find the base's
    // metatable. A class without a base needs an empty string and not null, since the library
    // reads the value as a C string.
    const char* base;
};

// The creating wrappers take their action as a plain int and cast it straight to
// XMLResourceExistsAction, so these numbers have to stay equal to that enumeration's values. A
// mismatch would compile and silently select another action.
const Constant kXrea[] = {
    {"XREA_RETURN", 0},
    {"XREA_REPLACE", 1},
    {"XREA_THROW", 2},
};

// Consecutive values from 0, with GT_Count one past the last usable one. A new entry goes before
// GT_Count, which then has to be raised by hand.
const Constant kGt[] = {
    {"GT_Normal", 0},
    {"GT_BoldNormal", 1},
    {"GT_Bordered", 2},
    {"GT_BoldBordered", 3},
    {"GT_Count", 4},
};

// Each value is a separate bit, so a set of held keys and buttons is a sum: Shift + Control is 4 +
// 8 = 12. Adding the same flag twice breaks this, as Shift + Shift gives 8, which reads as
// Control. These are not the button numbers of kMb: the left button is 1 here and 0 there.
const Constant kSyskey[] = {
    {"LeftMouse", 1},
    {"RightMouse", 2},
    {"Shift", 4},
    {"Control", 8},
    {"MiddleMouse", 16},
    {"X1Mouse", 32},
    {"X2Mouse", 64},
    {"Alt", 128},
};

// Button indexes, not flags: RightButton is 1, while the matching flag RightMouse in kSyskey is 2.
// MouseButtonCount equals the number of real buttons before it, and NoButton lies beyond that
// count, so neither can be mistaken for a button index from 0 to 4.
const Constant kMb[] = {
    {"LeftButton", 0},
    {"RightButton", 1},
    {"MiddleButton", 2},
    {"X1Button", 3},
    {"X2Button", 4},
    {"MouseButtonCount", 5},
    {"NoButton", 6},
};

// The two values are special markers next to each other in sign: 0 for blank and -1 for default. A
// script must not treat them as interchangeable with nil, since both arrive as ordinary Lua
// numbers, and 0 counts as true in Lua.
const Constant kMc[] = {
    {"BlankMouseCursor", 0},
    {"DefaultMouseCursor", -1},
};

// Three independent numberings share this table, each restarting at 0. VA_CENTRE, HA_CENTRE and
// TAFM_RIGHT are all 1, so a constant with the wrong prefix is still a valid number and raises no
// error by itself.
const Constant kAlign[] = {
    {"VA_TOP", 0},
    {"VA_CENTRE", 1},
    {"VA_BOTTOM", 2},
    {"HA_LEFT", 0},
    {"HA_CENTRE", 1},
    {"HA_RIGHT", 2},
    {"TAFM_LEFT", 0},
    {"TAFM_RIGHT", 1},
    {"TAFM_UP", 2},
    {"TAFM_DOWN", 3},
};

// Vertical and horizontal formats are numbered separately from 0. Each word-wrapped horizontal
// format is its plain counterpart plus 4: HTF_CENTRE_ALIGNED is 2 and HTF_WORDWRAP_CENTRE_ALIGNED
// is 6. The horizontal order is left, right, centre, which differs from kAlign, where HA_CENTRE is
// 1 and HA_RIGHT is 2, so the two families can't be exchanged.
const Constant kTf[] = {
    {"VTF_TOP_ALIGNED", 0},
    {"VTF_CENTRE_ALIGNED", 1},
    {"VTF_BOTTOM_ALIGNED", 2},
    {"HTF_LEFT_ALIGNED", 0},
    {"HTF_RIGHT_ALIGNED", 1},
    {"HTF_CENTRE_ALIGNED", 2},
    {"HTF_JUSTIFIED", 3},
    {"HTF_WORDWRAP_LEFT_ALIGNED", 4},
    {"HTF_WORDWRAP_RIGHT_ALIGNED", 5},
    {"HTF_WORDWRAP_CENTRE_ALIGNED", 6},
    {"HTF_WORDWRAP_JUSTIFIED", 7},
};

// Values from the toolkit's own enumeration, so that the script sees what the System injects.
const Constant kKeys[] = {
    {"Escape", ZGUI::Key::Escape},
    {"One", ZGUI::Key::One},
    {"Two", ZGUI::Key::Two},
    {"Three", ZGUI::Key::Three},
    {"Four", ZGUI::Key::Four},
    {"Five", ZGUI::Key::Five},
    {"Six", ZGUI::Key::Six},
    {"Seven", ZGUI::Key::Seven},
    {"Eight", ZGUI::Key::Eight},
    {"Nine", ZGUI::Key::Nine},
    {"Zero", ZGUI::Key::Zero},
    {"Minus", ZGUI::Key::Minus},
    {"Equals", ZGUI::Key::Equals},
    {"Backspace", ZGUI::Key::Backspace},
    {"Tab", ZGUI::Key::Tab},
    {"Q", ZGUI::Key::Q},
    {"W", ZGUI::Key::W},
    {"E", ZGUI::Key::E},
    {"R", ZGUI::Key::R},
    {"T", ZGUI::Key::T},
    {"Y", ZGUI::Key::Y},
    {"U", ZGUI::Key::U},
    {"I", ZGUI::Key::I},
    {"O", ZGUI::Key::O},
    {"P", ZGUI::Key::P},
    {"LeftBracket", ZGUI::Key::LeftBracket},
    {"RightBracket", ZGUI::Key::RightBracket},
    {"Return", ZGUI::Key::Return},
    {"LeftControl", ZGUI::Key::LeftControl},
    {"A", ZGUI::Key::A},
    {"S", ZGUI::Key::S},
    {"D", ZGUI::Key::D},
    {"F", ZGUI::Key::F},
    {"G", ZGUI::Key::G},
    {"H", ZGUI::Key::H},
    {"J", ZGUI::Key::J},
    {"K", ZGUI::Key::K},
    {"L", ZGUI::Key::L},
    {"Semicolon", ZGUI::Key::Semicolon},
    {"Apostrophe", ZGUI::Key::Apostrophe},
    {"Grave", ZGUI::Key::Grave},
    {"LeftShift", ZGUI::Key::LeftShift},
    {"Backslash", ZGUI::Key::Backslash},
    {"Z", ZGUI::Key::Z},
    {"X", ZGUI::Key::X},
    {"C", ZGUI::Key::C},
    {"V", ZGUI::Key::V},
    {"B", ZGUI::Key::B},
    {"N", ZGUI::Key::N},
    {"M", ZGUI::Key::M},
    {"Comma", ZGUI::Key::Comma},
    {"Period", ZGUI::Key::Period},
    {"Slash", ZGUI::Key::Slash},
    {"RightShift", ZGUI::Key::RightShift},
    {"Multiply", ZGUI::Key::Multiply},
    {"LeftAlt", ZGUI::Key::LeftAlt},
    {"Space", ZGUI::Key::Space},
    {"Capital", ZGUI::Key::Capital},
    {"F1", ZGUI::Key::F1},
    {"F2", ZGUI::Key::F2},
    {"F3", ZGUI::Key::F3},
    {"F4", ZGUI::Key::F4},
    {"F5", ZGUI::Key::F5},
    {"F6", ZGUI::Key::F6},
    {"F7", ZGUI::Key::F7},
    {"F8", ZGUI::Key::F8},
    {"F9", ZGUI::Key::F9},
    {"F10", ZGUI::Key::F10},
    {"NumLock", ZGUI::Key::NumLock},
    {"ScrollLock", ZGUI::Key::ScrollLock},
    {"Numpad7", ZGUI::Key::Numpad7},
    {"Numpad8", ZGUI::Key::Numpad8},
    {"Numpad9", ZGUI::Key::Numpad9},
    {"Subtract", ZGUI::Key::Subtract},
    {"Numpad4", ZGUI::Key::Numpad4},
    {"Numpad5", ZGUI::Key::Numpad5},
    {"Numpad6", ZGUI::Key::Numpad6},
    {"Add", ZGUI::Key::Add},
    {"Numpad1", ZGUI::Key::Numpad1},
    {"Numpad2", ZGUI::Key::Numpad2},
    {"Numpad3", ZGUI::Key::Numpad3},
    {"Numpad0", ZGUI::Key::Numpad0},
    {"Decimal", ZGUI::Key::Decimal},
    {"OEM_102", ZGUI::Key::OEM_102},
    {"F11", ZGUI::Key::F11},
    {"F12", ZGUI::Key::F12},
    {"F13", ZGUI::Key::F13},
    {"F14", ZGUI::Key::F14},
    {"F15", ZGUI::Key::F15},
    {"Kana", ZGUI::Key::Kana},
    {"ABNT_C1", ZGUI::Key::ABNT_C1},
    {"Convert", ZGUI::Key::Convert},
    {"NoConvert", ZGUI::Key::NoConvert},
    {"Yen", ZGUI::Key::Yen},
    {"ABNT_C2", ZGUI::Key::ABNT_C2},
    {"NumpadEquals", ZGUI::Key::NumpadEquals},
    {"PrevTrack", ZGUI::Key::PrevTrack},
    {"At", ZGUI::Key::At},
    {"Colon", ZGUI::Key::Colon},
    {"Underline", ZGUI::Key::Underline},
    {"Kanji", ZGUI::Key::Kanji},
    {"Stop", ZGUI::Key::Stop},
    {"AX", ZGUI::Key::AX},
    {"Unlabeled", ZGUI::Key::Unlabeled},
    {"NextTrack", ZGUI::Key::NextTrack},
    {"NumpadEnter", ZGUI::Key::NumpadEnter},
    {"RightControl", ZGUI::Key::RightControl},
    {"Mute", ZGUI::Key::Mute},
    {"Calculator", ZGUI::Key::Calculator},
    {"PlayPause", ZGUI::Key::PlayPause},
    {"MediaStop", ZGUI::Key::MediaStop},
    {"VolumeDown", ZGUI::Key::VolumeDown},
    {"VolumeUp", ZGUI::Key::VolumeUp},
    {"WebHome", ZGUI::Key::WebHome},
    {"NumpadComma", ZGUI::Key::NumpadComma},
    {"Divide", ZGUI::Key::Divide},
    {"SysRq", ZGUI::Key::SysRq},
    {"RightAlt", ZGUI::Key::RightAlt},
    {"Pause", ZGUI::Key::Pause},
    {"Home", ZGUI::Key::Home},
    {"ArrowUp", ZGUI::Key::ArrowUp},
    {"PageUp", ZGUI::Key::PageUp},
    {"ArrowLeft", ZGUI::Key::ArrowLeft},
    {"ArrowRight", ZGUI::Key::ArrowRight},
    {"End", ZGUI::Key::End},
    {"ArrowDown", ZGUI::Key::ArrowDown},
    {"PageDown", ZGUI::Key::PageDown},
    {"Insert", ZGUI::Key::Insert},
    {"Delete", ZGUI::Key::Delete},
    {"PrintScreen", ZGUI::Key::PrintScreen},
    {"LeftWindows", ZGUI::Key::LeftWindows},
    {"RightWindow", ZGUI::Key::RightWindow},
    {"AppMenu", ZGUI::Key::AppMenu},
    {"Power", ZGUI::Key::Power},
    {"Sleep", ZGUI::Key::Sleep},
    {"Wake", ZGUI::Key::Wake},
    {"WebSearch", ZGUI::Key::WebSearch},
    {"WebFavorites", ZGUI::Key::WebFavorites},
    {"WebRefresh", ZGUI::Key::WebRefresh},
    {"WebStop", ZGUI::Key::WebStop},
    {"WebForward", ZGUI::Key::WebForward},
    {"WebBack", ZGUI::Key::WebBack},
    {"MyComputer", ZGUI::Key::MyComputer},
    {"Mail", ZGUI::Key::Mail},
    {"MediaSelect", ZGUI::Key::MediaSelect},
};

// Ids are taken from the toolkit's own declarations, so a renumbering there reaches scripts on the
// next build. They go directly into the ZGUI table, and EventIterator pushes ids of the same kind
// as its keys. Names differ by case in one pair, EventMultiSelectModeChanged and
// EventMultiselectModeChanged; Lua keys are case-sensitive, so both entries are needed and neither
// overwrites the other.
const Constant kEvents[] = {
    {"EventSized", ZGUI::EventSized},
    {"EventMoved", ZGUI::EventMoved},
    {"EventTextChanged", ZGUI::EventTextChanged},
    {"EventAlphaChanged", ZGUI::EventAlphaChanged},
    {"EventIDChanged", ZGUI::EventIDChanged},
    {"EventActivated", ZGUI::EventActivated},
    {"EventDeactivated", ZGUI::EventDeactivated},
    {"EventShown", ZGUI::EventShown},
    {"EventHidden", ZGUI::EventHidden},
    {"EventEnabled", ZGUI::EventEnabled},
    {"EventDisabled", ZGUI::EventDisabled},
    {"EventInputCaptureGained", ZGUI::EventInputCaptureGained},
    {"EventInputCaptureLost", ZGUI::EventInputCaptureLost},
    {"EventChildAdded", ZGUI::EventChildAdded},
    {"EventChildRemoved", ZGUI::EventChildRemoved},
    {"EventZOrderChanged", ZGUI::EventZOrderChanged},
    {"EventDragDropItemEnters", ZGUI::EventDragDropItemEnters},
    {"EventDragDropItemLeaves", ZGUI::EventDragDropItemLeaves},
    {"EventDragDropItemDropped", ZGUI::EventDragDropItemDropped},
    {"EventRotated", ZGUI::EventRotated},
    {"EventMouseEnters", ZGUI::EventMouseEnters},
    {"EventMouseLeaves", ZGUI::EventMouseLeaves},
    {"EventMouseMove", ZGUI::EventMouseMove},
    {"EventMouseWheel", ZGUI::EventMouseWheel},
    {"EventMouseButtonDown", ZGUI::EventMouseButtonDown},
    {"EventMouseButtonUp", ZGUI::EventMouseButtonUp},
    {"EventMouseClick", ZGUI::EventMouseClick},
    {"EventMouseDoubleClick", ZGUI::EventMouseDoubleClick},
    {"EventMouseTripleClick", ZGUI::EventMouseTripleClick},
    {"EventKeyDown", ZGUI::EventKeyDown},
    {"EventKeyUp", ZGUI::EventKeyUp},
    {"EventDoubleKeyDown", ZGUI::EventDoubleKeyDown},
    {"EventCharacterKey", ZGUI::EventCharacterKey},
    {"EventGUISheetChanged", ZGUI::EventGUISheetChanged},
    {"EventSingleClickTimeoutChanged", ZGUI::EventSingleClickTimeoutChanged},
    {"EventMultiClickTimeoutChanged", ZGUI::EventMultiClickTimeoutChanged},
    {"EventMultiClickAreaSizeChanged", ZGUI::EventMultiClickAreaSizeChanged},
    {"EventDefaultFontChanged", ZGUI::EventDefaultFontChanged},
    {"EventDefaultMouseCursorChanged", ZGUI::EventDefaultMouseCursorChanged},
    {"EventMouseMoveScalingChanged", ZGUI::EventMouseMoveScalingChanged},
    {"EventDisplaySizeChanged", ZGUI::EventDisplaySizeChanged},
    {"EventRenderedStringParserChanged", ZGUI::EventRenderedStringParserChanged},
    {"EventCheckStateChanged", ZGUI::EventCheckStateChanged},
    {"EventListSelectionAccepted", ZGUI::EventListSelectionAccepted},
    {"EventReadOnlyModeChanged", ZGUI::EventReadOnlyModeChanged},
    {"EventMaskedRenderingModeChanged", ZGUI::EventMaskedRenderingModeChanged},
    {"EventMaskCodePointChanged", ZGUI::EventMaskCodePointChanged},
    {"EventValidationStringChanged", ZGUI::EventValidationStringChanged},
    {"EventMaximumTextLengthChanged", ZGUI::EventMaximumTextLengthChanged},
    {"EventTextInvalidated", ZGUI::EventTextInvalidated},
    {"EventInvalidEntryAttempted", ZGUI::EventInvalidEntryAttempted},
    {"EventCaratMoved", ZGUI::EventCaratMoved},
    {"EventTextSelectionChanged", ZGUI::EventTextSelectionChanged},
    {"EventEditboxFull", ZGUI::EventEditboxFull},
    {"EventTextAccepted", ZGUI::EventTextAccepted},
    {"EventListContentsChanged", ZGUI::EventListContentsChanged},
    {"EventListSelectionChanged", ZGUI::EventListSelectionChanged},
    {"EventSortModeChanged", ZGUI::EventSortModeChanged},
    {"EventVertScrollbarModeChanged", ZGUI::EventVertScrollbarModeChanged},
    {"EventHorzScrollbarModeChanged", ZGUI::EventHorzScrollbarModeChanged},
    {"EventDropListDisplayed", ZGUI::EventDropListDisplayed},
    {"EventDropListRemoved", ZGUI::EventDropListRemoved},
    {"EventSelectionChanged", ZGUI::EventSelectionChanged},
    {"EventDragStarted", ZGUI::EventDragStarted},
    {"EventDragEnded", ZGUI::EventDragEnded},
    {"EventDragPositionChanged", ZGUI::EventDragPositionChanged},
    {"EventDragEnabledChanged", ZGUI::EventDragEnabledChanged},
    {"EventDragAlphaChanged", ZGUI::EventDragAlphaChanged},
    {"EventDragMouseCursorChanged", ZGUI::EventDragMouseCursorChanged},
    {"EventDragThresholdChanged", ZGUI::EventDragThresholdChanged},
    {"EventDragDropTargetChanged", ZGUI::EventDragDropTargetChanged},
    {"EventClicked", ZGUI::EventClicked},
    {"EventRollupToggled", ZGUI::EventRollupToggled},
    {"EventCloseClicked", ZGUI::EventCloseClicked},
    {"EventDragSizingStarted", ZGUI::EventDragSizingStarted},
    {"EventDragSizingEnded", ZGUI::EventDragSizingEnded},
    {"EventSortEnabledChanged", ZGUI::EventSortEnabledChanged},
    {"EventMultiSelectModeChanged", ZGUI::EventMultiSelectModeChanged},
    {"EventScrollPositionChanged", ZGUI::EventScrollPositionChanged},
    {"EventThumbTrackStarted", ZGUI::EventThumbTrackStarted},
    {"EventThumbTrackEnded", ZGUI::EventThumbTrackEnded},
    {"EventScrollConfigChanged", ZGUI::EventScrollConfigChanged},
    {"EventMultiselectModeChanged", ZGUI::EventMultiselectModeChanged},
    {"EventSegmentClicked", ZGUI::EventSegmentClicked},
    {"EventSplitterDoubleClicked", ZGUI::EventSplitterDoubleClicked},
    {"EventSizingSettingChanged", ZGUI::EventSizingSettingChanged},
    {"EventSortDirectionChanged", ZGUI::EventSortDirectionChanged},
    {"EventMovableSettingChanged", ZGUI::EventMovableSettingChanged},
    {"EventSegmentDragStart", ZGUI::EventSegmentDragStart},
    {"EventSegmentDragStop", ZGUI::EventSegmentDragStop},
    {"EventSegmentDragPositionChanged", ZGUI::EventSegmentDragPositionChanged},
    {"EventSegmentSized", ZGUI::EventSegmentSized},
    {"EventClickableSettingChanged", ZGUI::EventClickableSettingChanged},
    {"EventSortColumnChanged", ZGUI::EventSortColumnChanged},
    {"EventSegmentSequenceChanged", ZGUI::EventSegmentSequenceChanged},
    {"EventSegmentAdded", ZGUI::EventSegmentAdded},
    {"EventSegmentRemoved", ZGUI::EventSegmentRemoved},
    {"EventSortSettingChanged", ZGUI::EventSortSettingChanged},
    {"EventDragMoveSettingChanged", ZGUI::EventDragMoveSettingChanged},
    {"EventDragSizeSettingChanged", ZGUI::EventDragSizeSettingChanged},
    {"EventSegmentRenderOffsetChanged", ZGUI::EventSegmentRenderOffsetChanged},
    {"EventPopupOpened", ZGUI::EventPopupOpened},
    {"EventPopupClosed", ZGUI::EventPopupClosed},
    {"EventSelectionModeChanged", ZGUI::EventSelectionModeChanged},
    {"EventNominatedSelectColumnChanged", ZGUI::EventNominatedSelectColumnChanged},
    {"EventNominatedSelectRowChanged", ZGUI::EventNominatedSelectRowChanged},
    {"EventListColumnSized", ZGUI::EventListColumnSized},
    {"EventListColumnMoved", ZGUI::EventListColumnMoved},
    {"EventWordWrapModeChanged", ZGUI::EventWordWrapModeChanged},
    {"EventProgressChanged", ZGUI::EventProgressChanged},
    {"EventProgressDone", ZGUI::EventProgressDone},
    {"EventSelectStateChanged", ZGUI::EventSelectStateChanged},
    {"EventContentChanged", ZGUI::EventContentChanged},
    {"EventAutoSizeSettingChanged", ZGUI::EventAutoSizeSettingChanged},
    {"EventContentPaneChanged", ZGUI::EventContentPaneChanged},
    {"EventContentPaneScrolled", ZGUI::EventContentPaneScrolled},
    {"EventThumbPositionChanged", ZGUI::EventThumbPositionChanged},
    {"EventValueChanged", ZGUI::EventValueChanged},
    {"EventStepChanged", ZGUI::EventStepChanged},
    {"EventMaximumValueChanged", ZGUI::EventMaximumValueChanged},
    {"EventMinimumValueChanged", ZGUI::EventMinimumValueChanged},
    {"EventTextInputModeChanged", ZGUI::EventTextInputModeChanged},
    {"EventDragged", ZGUI::EventDragged},
    {"EventScrolled", ZGUI::EventScrolled},
    {"EventHoverTimeChanged", ZGUI::EventHoverTimeChanged},
    {"EventDisplayTimeChanged", ZGUI::EventDisplayTimeChanged},
    {"EventFadeTimeChanged", ZGUI::EventFadeTimeChanged},
    {"EventTooltipActive", ZGUI::EventTooltipActive},
    {"EventTooltipInactive", ZGUI::EventTooltipInactive},
    {"EventBranchOpened", ZGUI::EventBranchOpened},
    {"EventBranchClosed", ZGUI::EventBranchClosed},
    {"EventTimer", ZGUI::EventTimer},
    {"EventAlphaFadingFinished", ZGUI::EventAlphaFadingFinished},
    {"EventScalingFinished", ZGUI::EventScalingFinished},
    {"EventAutoMovingFinished", ZGUI::EventAutoMovingFinished},
    {"EventMovingAroundFinished", ZGUI::EventMovingAroundFinished},
    {"EventAutoResizeFinished", ZGUI::EventAutoResizeFinished},
    {"EventPopMenu", ZGUI::EventPopMenu},
    {"EventAutoFadeInOutFinished", ZGUI::EventAutoFadeInOutFinished},
    {"EventAutoAreaFinished", ZGUI::EventAutoAreaFinished},
    {"EventAutoRotationFinished", ZGUI::EventAutoRotationFinished},
    {"EventBlowUpFinished", ZGUI::EventBlowUpFinished},
    {"EventKeyDownUnhandled", ZGUI::EventKeyDownUnhandled},
    {"EventKeyUpUnhandled", ZGUI::EventKeyUpUnhandled},
    {"EventDoubleKeyDownUnhandled", ZGUI::EventDoubleKeyDownUnhandled},
    {"EventAfterMouseButtonDown", ZGUI::EventAfterMouseButtonDown},
    {"EventAfterMouseButtonUp", ZGUI::EventAfterMouseButtonUp},
    {"EventJoystickButtonDown", ZGUI::EventJoystickButtonDown},
    {"EventJoystickButtonUp", ZGUI::EventJoystickButtonUp},
    {"EventJoystickButtonDownUnhandled", ZGUI::EventJoystickButtonDownUnhandled},
    {"EventJoystickButtonUpUnhandled", ZGUI::EventJoystickButtonUpUnhandled},
    {"EventJoystickAxisRotation", ZGUI::EventJoystickAxisRotation},
    {"EventJoystickAxisRotationUnhandled", ZGUI::EventJoystickAxisRotationUnhandled},
    {"EventJoystickAxisPosition", ZGUI::EventJoystickAxisPosition},
    {"EventJoystickAxisPositionUnhandled", ZGUI::EventJoystickAxisPositionUnhandled},
    {"EventJoystickDirection", ZGUI::EventJoystickDirection},
    {"EventJoystickDirectionUnhandled", ZGUI::EventJoystickDirectionUnhandled},
    {"EventTouchDown", ZGUI::EventTouchDown},
    {"EventTouchDoubleClick", ZGUI::EventTouchDoubleClick},
    {"EventTouchMove", ZGUI::EventTouchMove},
    {"EventTouchUp", ZGUI::EventTouchUp},
    {"EventTouchClick", ZGUI::EventTouchClick},
    {"EventTouchLongDown", ZGUI::EventTouchLongDown},
    {"EventAccelerationChanged", ZGUI::EventAccelerationChanged},
    {"EventGyroscopeChanged", ZGUI::EventGyroscopeChanged},
    {"EventSelWndChanged", ZGUI::EventSelWndChanged},
    {"EventNotClickedShieldingWindow", ZGUI::EventNotClickedShieldingWindow},
    {"EventClickedShieldingWindow", ZGUI::EventClickedShieldingWindow},
    {"EventMovingStateChanged", ZGUI::EventMovingStateChanged},
    {"EventUser", ZGUI::EventUser},
};

// Qualified names of the classes that get metatables. Each class in the kClasses tables needs its
// entry here too, spelled identically, because tolua_cclass looks up a metatable by name and does
// not create one. The type strings used when pushing objects, such as ZGUI::Image in
// ImageIterator::pushValue, must match these as well. The order within this list is free, since no
// inheritance is set up from it.
const char* const kTypes[] = {
    "ZGUI::Vector2",
    "ZGUI::Vector3",
    "ZGUI::Size",
    "ZGUI::Rect",
    "ZGUI::colour",
    "ZGUI::ColourRect",
    "ZGUI::String",
    "ZGUI::UDim",
    "ZGUI::UVector2",
    "ZGUI::URect",
    "ZGUI::Font",
    "ZGUI::Image",
    "ZGUI::Imageset",
    "ZGUI::ImagesetManager",
    "ZGUI::Property",
    "ZGUI::EventIterator",
    "ZGUI::WindowIterator",
    "ZGUI::ImagesetIterator",
    "ZGUI::ImageIterator",
    "ZGUI::FontIterator",
    "ZGUI::Joystick",
    "ZGUI::JoystickKey",
    "ZGUI::JoystickFamily",
    "ZGUI::JoystickCombinationKey",
    "ZGUI::EventArgs",
    "ZGUI::MouseCursorEventArgs",
    "ZGUI::WindowEventArgs",
    "ZGUI::ActivationEventArgs",
    "ZGUI::HeaderSequenceEventArgs",
    "ZGUI::MouseEventArgs",
    "ZGUI::KeyEventArgs",
    "ZGUI::DragDropEventArgs",
    "ZGUI::TreeEventArgs",
    "ZGUI::TimerEventArgs",
    "ZGUI::JoystickEventArgs",
    "ZGUI::JoystickPOVDirectionEventArgs",
    "ZGUI::JoystickAxisEventArgs",
    "ZGUI::TouchEventArgs",
    "ZGUI::Event",
    "ZGUI::EventConnection",
    "ZGUI::EventSet",
    "ZGUI::GlobalEventSet",
    "ZGUI::MouseCursor",
    "ZGUI::Window",
    "ZGUI::CoordConverter",
    "ZGUI::System",
    "ZGUI::WindowManager",
    "ZGUI::PointInfo",
    "ZGUI::WindowDataManager",
    "ZGUI::PropertyHelper",
    "ZGUI::SoundPlayer",
    "ZGUI::Texture",
    "ZGUI::GUISheet",
    "ZGUI::Tree",
    "ZGUI::ButtonBase",
    "ZGUI::Checkbox",
    "ZGUI::PushButton",
    "ZGUI::RadioButton",
    "ZGUI::TreeData",
    "ZGUI::TreeItem",
    "ZGUI::Tooltip",
    "ZGUI::DragContainer",
    "ZGUI::Scrollbar",
    "ZGUI::ProgressBar",
    "ZGUI::Editbox",
    "ZGUI::ListboxItem",
    "ZGUI::ListboxTextItem",
    "ZGUI::Combobox",
    "ZGUI::Listbox",
    "ZGUI::ComboDropList",
    "ZGUI::OutStream",
    "ZGUI::FileStream",
};

const ClassShell kClasses1[] = {
    {"Vector2", ""},
    {"Vector3", ""},
    {"Size", ""},
    {"Rect", ""},
    {"colour", ""},
    {"ColourRect", ""},
    {"String", ""},
    {"UDim", ""},
    {"UVector2", ""},
    {"URect", ""},
};

// The iterator classes have no common base on the Lua side, although their C++ classes share a
// template. That is why helpers 3 to 7 set the iterator field on each of the five tables
// separately. A new iterator class needs such a line of its own to work in a generic for loop.
const ClassShell kClasses3[] = {
    {"Font", ""},
    {"Image", ""},
    {"Imageset", ""},
    {"ImagesetManager", ""},
    {"Property", ""},
    {"EventIterator", ""},
    {"WindowIterator", ""},
    {"ImagesetIterator", ""},
    {"ImageIterator", ""},
    {"FontIterator", ""},
};

// Bases stand before the classes that use them. tolua++ copies the base's set of ancestors when a
// class is registered, so ActivationEventArgs is known as an EventArgs only because
// WindowEventArgs already had that ancestor. Moving it above WindowEventArgs would lose the
// indirect link.
const ClassShell kClasses6[] = {
    {"Joystick", ""},
    {"JoystickKey", ""},
    {"JoystickFamily", ""},
    {"JoystickCombinationKey", ""},
    {"EventArgs", ""},
    {"MouseCursorEventArgs", "ZGUI::EventArgs"},
    {"WindowEventArgs", "ZGUI::EventArgs"},
    {"ActivationEventArgs", "ZGUI::WindowEventArgs"},
    {"HeaderSequenceEventArgs", "ZGUI::WindowEventArgs"},
};

// Depends on kClasses6 having been registered, since WindowEventArgs comes from there. Inside the
// table JoystickEventArgs has to precede the two classes derived from it, giving them the chain
// JoystickEventArgs, WindowEventArgs, EventArgs.
const ClassShell kClasses8[] = {
    {"MouseEventArgs", "ZGUI::WindowEventArgs"},
    {"KeyEventArgs", "ZGUI::WindowEventArgs"},
    {"DragDropEventArgs", "ZGUI::WindowEventArgs"},
    {"TreeEventArgs", "ZGUI::WindowEventArgs"},
    {"TimerEventArgs", "ZGUI::WindowEventArgs"},
    {"JoystickEventArgs", "ZGUI::WindowEventArgs"},
    {"JoystickPOVDirectionEventArgs", "ZGUI::JoystickEventArgs"},
    {"JoystickAxisEventArgs", "ZGUI::JoystickEventArgs"},
    {"TouchEventArgs", "ZGUI::WindowEventArgs"},
};

// EventSet comes before GlobalEventSet here, and the whole table before kClasses12 and kClasses14,
// whose MouseCursor, System and WindowManager name EventSet as their base.
const ClassShell kClasses10[] = {
    {"Event", ""},
    {"EventConnection", ""},
    {"EventSet", ""},
    {"GlobalEventSet", "ZGUI::EventSet"},
};

// A table of one entry, kept apart because its registration follows that of the cursor constants
// in kMc.
const ClassShell kClasses12[] = {
    {"MouseCursor", "ZGUI::EventSet"},
};

// Order matters inside this table: Window precedes the widgets, ButtonBase the three buttons,
// TreeData TreeItem, ListboxItem ListboxTextItem, and Listbox ComboDropList. Combobox may stand
// before Listbox because its base is Window. Window itself is given no base, so this table does
// not make the members of EventSet reachable from a window, whereas System and WindowManager do
// inherit them.
const ClassShell kClasses14[] = {
    {"Window", ""},
    {"CoordConverter", ""},
    {"System", "ZGUI::EventSet"},
    {"WindowManager", "ZGUI::EventSet"},
    {"PointInfo", ""},
    {"WindowDataManager", ""},
    {"PropertyHelper", ""},
    {"SoundPlayer", ""},
    {"Texture", ""},
    {"GUISheet", "ZGUI::Window"},
    {"Tree", "ZGUI::Window"},
    {"ButtonBase", "ZGUI::Window"},
    {"Checkbox", "ZGUI::ButtonBase"},
    {"PushButton", "ZGUI::ButtonBase"},
    {"RadioButton", "ZGUI::ButtonBase"},
    {"TreeData", ""},
    {"TreeItem", "ZGUI::TreeData"},
    {"Tooltip", "ZGUI::Window"},
    {"DragContainer", "ZGUI::Window"},
    {"Scrollbar", "ZGUI::Window"},
    {"ProgressBar", "ZGUI::Window"},
    {"Editbox", "ZGUI::Window"},
    {"ListboxItem", ""},
    {"ListboxTextItem", "ZGUI::ListboxItem"},
    {"Combobox", "ZGUI::Window"},
    {"Listbox", "ZGUI::Window"},
    {"ComboDropList", "ZGUI::Listbox"},
};

// FileStream inherits what is added to the OutStream table, so a script can use the base members
// on either.
const ClassShell kClasses16[] = {
    {"OutStream", ""},
    {"FileStream", "ZGUI::OutStream"},
};

// The nine embedded helpers, run in order once the classes and their members are registered.
const char* const kChunks[] = {
    // 1: a point is a vector until the GameUI package gives it a class of its own.
    "ZGUI.Point = ZGUI.Vector2\n",
    // 2: a generic for loop walks an iterator object from where it stands to its end.
    "function ZGUI.iterator_impl_next(p)\n"
    "  if p:isAtEnd() then return nil end\n"
    "  local k, v = p:key(), p:value()\n"
    "  p:next()\n"
    "  return k, v\n"
    "end\n"
    "function ZGUI.iterator_impl(self) return ZGUI.iterator_impl_next, self end\n",
    // 3 to 7
    "ZGUI.EventIterator.iterator = ZGUI.iterator_impl\n",
    "ZGUI.WindowIterator.iterator = ZGUI.iterator_impl\n",
    "ZGUI.ImagesetIterator.iterator = ZGUI.iterator_impl\n",
    "ZGUI.ImageIterator.iterator = ZGUI.iterator_impl\n",
    "ZGUI.FontIterator.iterator = ZGUI.iterator_impl\n",
    // 8: event argument casts; ten of them also as methods of EventArgs.
    "local function cast(t) return function(e) return tolua.cast(e, t) end end\n"
    "for _, n in ipairs({'MouseCursor', 'Window', 'Activation', 'HeaderSequence', 'Mouse', 'Key', 'DragDrop',\n"
    "                    'Tree', 'RenderQueue', 'Timer', 'Joystick', 'JoystickPOVDirection', 'JoystickAxis',\n"
    "                    'Touch'}) do\n"
    "  ZGUI['to' .. n .. 'EventArgs'] = cast('const ZGUI::' .. n .. 'EventArgs')\n"
    "end\n"
    "for _, n in ipairs({'MouseCursor', 'Window', 'Activation', 'HeaderSequence', 'Mouse', 'Key', 'DragDrop',\n"
    "                    'Tree', 'RenderQueue', 'Touch'}) do\n"
    "  ZGUI.EventArgs['to' .. n .. 'EventArgs'] = ZGUI['to' .. n .. 'EventArgs']\n"
    "end\n",
    // 9: window casts, also as methods of Window.
    "local function cast(t) return function(w) return tolua.cast(w, t) end end\n"
    "for _, n in ipairs({'ButtonBase', 'Checkbox', 'Combobox', 'ComboDropList', 'DragContainer', 'Editbox',\n"
    "                    'FrameWindow', 'GUISheet', 'ItemEntry', 'ItemListBase', 'ItemListbox', 'Listbox',\n"
    "                    'ListHeader', 'ListHeaderSegment', 'Menubar', 'MenuBase', 'MenuItem', 'MultiColumnList',\n"
    "                    'MultiLineEditbox', 'PopupMenu', 'ProgressBar', 'PushButton', 'RadioButton',\n"
    "                    'ScrollablePane', 'Scrollbar', 'ScrolledContainer', 'ScrolledItemListBase', 'Slider',\n"
    "                    'Spinner', 'TabButton', 'TabControl', 'TabPane', 'Thumb', 'Tooltip', 'Tree'}) do\n"
    "  ZGUI['to' .. n] = cast('ZGUI::' .. n)\n"
    "  ZGUI.Window['to' .. n] = ZGUI['to' .. n]\n"
    "end\n",
};

// Adds a whole table of constants to the Lua table on top of the stack and leaves the stack height
// unchanged. Taking the array by reference lets the compiler deduce N, so no count or end marker
// has to be kept with the data. A pointer would not compile here.
template <size_t N>
void constants(lua_State* L, const Constant (&list)[N])
{
    // The assignment is a raw set: a name that occurs twice in the same module keeps the last
    // value, without an error.
    for (const Constant& c : list) tolua_constant(L, c.name, c.value);
}

// Registers the classes of one table in array order, into the module on top of the stack. The
// metatables must exist already, and bases have to come earlier in this array or in a previous
// call.
template <size_t N>
void classes(lua_State* L, const ClassShell (&list)[N])
{
    // Strictly front to back, because each registration reads the ancestor set its base has at
    // that moment.
    for (const ClassShell& c : list) {
        // The C++ type name is built from the Lua name: Window gives ZGUI::Window. The string
        // lives only for this pass, which suffices because Lua copies it.
        const std::string type = std::string("ZGUI::") + c.name;
        // The class table placed in the module is the type's metatable itself, so members added to
        // ZGUI.Window later are found on Window objects and, through the base link, on those of
        // derived classes. The null last argument registers no collector. For ZGUI::Image,
        // ImageIterator::pushValue fills that gap on first use if the .collector field is still
        // empty.
        tolua_cclass(L, c.name, type.c_str(), c.base, nullptr);
    }
}

// A failing helper is skipped; the registration goes on.
void runChunk(lua_State* L, const char* code, int number)
{
    // Remembered so that whatever the load or the call leaves behind can be dropped in one step,
    // whichever way the helper ends.
    const int top = lua_gettop(L);
    // The number serves only to tell helpers apart in Lua messages: the third is called tolua:
    // embedded Lua code 3. It has no effect on what runs.
    const std::string name = "tolua: embedded Lua code " + std::to_string(number);
    // Loading returns 0 with the compiled function on the stack; otherwise an error message takes
    // its place and there is nothing to call. The protected call keeps a runtime error from
    // unwinding through the registration. Assignments a helper made before failing stay in force,
    // since nothing is rolled back.
    if (luaL_loadbuffer(L, code, std::strlen(code), name.c_str()) == 0) lua_pcall(L, 0, 0, 0);
    // Restores the height from before the load. After success this removes nothing, as the call
    // asks for no results; after a failed load or call it discards the error message.
    lua_settop(L, top);
}

}  // namespace

// Builds the package from the outside in: metatables first, then the modules with constants and
// class tables, then the members, and the Lua helpers last. Each stage relies on the one before
// it. The result is 1 if all member packages returned 1 and otherwise 0; a 0 does not mean that
// the work stopped, because later packages and the helpers still run.
int tolua_ZGUI_open(lua_State* L)
{
    // Sets up the registry tables tolua++ keeps its types and objects in, which the calls below
    // need. Repeating it on a state that is already open has no effect, so other packages may have
    // called it before.
    tolua_open(L);
    zguiLua_addClassCasts(L);
    // All metatables are made before the first class is linked, so a base lookup by name finds its
    // table. For each type tolua++ also makes a const variant, and the event argument casts of
    // helper 8 name those variants, for example const ZGUI::KeyEventArgs.
    for (const char* type : kTypes) tolua_usertype(L, type);
    // A null name stands for the table of globals. No table is created; this and the next call
    // only put the globals on the stack so that ZGUI can be made inside them.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Creates ZGUI in the globals only if no table of that name is there, so fields set earlier by
    // other code survive. The next call pushes it, and it stays on top of the stack for the
    // constants and classes that follow.
    tolua_module(L, "ZGUI", 0);
    tolua_beginmodule(L, "ZGUI");
    constants(L, kXrea);
    classes(L, kClasses1);
    constants(L, kGt);
    classes(L, kClasses3);
    // ZGUI is on top of the stack at this point, so the new module becomes ZGUI.Key. Giving the
    // key codes a table of their own keeps short names such as A, Tab or End out of ZGUI itself.
    tolua_module(L, "Key", 0);
    tolua_beginmodule(L, "Key");
    constants(L, kKeys);
    // Pops ZGUI.Key and leaves ZGUI on top again. Without it the system key flags and all later
    // classes would be written into ZGUI.Key.
    tolua_endmodule(L);
    constants(L, kSyskey);
    // Has to run before kClasses8, which derives most of its classes from the WindowEventArgs
    // registered here.
    classes(L, kClasses6);
    constants(L, kMb);
    classes(L, kClasses8);
    constants(L, kEvents);
    // Puts EventSet in place for the MouseCursor, System and WindowManager classes registered
    // further down.
    classes(L, kClasses10);
    constants(L, kMc);
    classes(L, kClasses12);
    constants(L, kAlign);
    // Needs EventSet from kClasses10. The class tables must also be complete before helper 9 runs,
    // because it adds its casts to ZGUI.Window as methods, from where the derived widgets inherit
    // them.
    classes(L, kClasses14);
    constants(L, kTf);
    classes(L, kClasses16);
    // Two modules are still open, ZGUI and the globals, so two calls are needed to bring the stack
    // back to its height on entry.
    tolua_endmodule(L);
    tolua_endmodule(L);
    // The member packages add to the class tables made above, in this order.
    int ok = 1;
    // Each package is called whatever the previous ones returned, because the call stands on the
    // right of the compound assignment and is not short-circuited. Only an exact 1 counts as
    // success: results of 1, 0, 1 take ok from 1 to 0 and leave it there, and a 2 would clear it
    // too. The stack is balanced before the loop, so no module table of this function is open
    // while they run.
    for (int (*open)(lua_State*) : {&tolua_zgui_values_open, &tolua_zgui_string_open, &tolua_zgui_fonts_open,
                                     &tolua_zgui_iterators_open, &tolua_zgui_system_open, &tolua_zgui_events_open,
                                     &tolua_zgui_window_open, &tolua_zgui_widgets_open,
                                     // Window actions, the managers and the conversions.
                                     &tolua_zgui_motion_open, &tolua_zgui_manager_open, &tolua_zgui_convert_open})
        ok &= open(L) == 1 ? 1 : 0;
    // Raised before each use, so the first helper is number 1 and the last 9, in step with the
    // numbers in the comments of kChunks.
    int number = 0;
    // Order counts, as helpers 3 to 7 read ZGUI.iterator_impl, which helper 2 defines. If helper 2
    // failed they would assign nil without an error. The stepping function it defines reads key
    // and value before calling next, because the move changes both. A loop moves the iterator
    // object itself: afterwards it stands at its end, and a second loop over it yields nothing
    // until it is moved back.
    for (const char* chunk : kChunks) runChunk(L, chunk, ++number);
    // Reports the member packages only. A helper that failed to load or run does not change this
    // value.
    return ok;
}
