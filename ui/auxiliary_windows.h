#pragma once

namespace tarnwick {

class AboutForm;
class CopiedDetailsForm;
class DragDropGuideForm;
class ManualGuideForm;
class PathDetailsForm;
class RestoreForm;
class ScheduleForm;

// The child windows beside the main window, made by the frame.
struct AuxiliaryWindows {
    AboutForm* form3 = nullptr;
    CopiedDetailsForm* form4 = nullptr;
    ManualGuideForm* form5 = nullptr;
    DragDropGuideForm* form6 = nullptr;
    PathDetailsForm* form7 = nullptr;
    RestoreForm* form8 = nullptr;
    ScheduleForm* schedule = nullptr;
};

} // namespace tarnwick
