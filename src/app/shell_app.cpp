#include "app/shell_app.h"

#include "app/application_handover.h"
#include "app/commands.h"
#include "app/shell_menus.h"
#include "run/multitasker.h"
#include "run/screen_handover.h"
#include "run/shell_programs.h"
#include "settings/settings.h"
#include "ui/message_box.h"

namespace tambrilo {

namespace {

// The Key menu's commands that ask for a user id: the dialog's title and the
// PGP option it puts before it (with its trailing blank).
struct KeyDialogRow {
    ui::Command command;
    const char* title;
    const char* option;
};

constexpr KeyDialogRow KeyUserIdRows[] = {
    {cmRemoveKey, "Delete a key", "-kr "},
    {cmSwitchKey, "Switch a public key on or off", "-kd "},
    {cmFingerprint, "View the fingerprint of a key", "-kvc "},
    {cmViewKeyring, "View keyring/userId (wildcards allowed)", "-kvv "},
    {cmEditUserId, "Edit pass phrase/userId", "-ke "},
    {cmEditTrust, "Edit trust parameters of a key", "-ke "},
};

constexpr KeyDialogRow SignKeyRow = {cmSignKey, "Sign and certify a key", "-ks "};

}  // namespace

TShellApp::TShellApp(ui::Backend& backend, int screenMode)
    : Application(backend, screenMode), handover_(std::make_unique<ApplicationHandover>(*this)) {
    // Builds the status line and the menu bar now, with this class's builders.
    initialise();
    SetScreenHandover(handover_.get());
    ShowKeyringDir();
}

TShellApp::~TShellApp() {
    SetScreenHandover(nullptr);
}

std::unique_ptr<ui::MenuBar> TShellApp::initMenuBar(const ui::Rect& bounds) {
    return std::make_unique<ui::MenuBar>(bounds, ShellMenus());
}

std::unique_ptr<ui::StatusLine> TShellApp::initStatusLine(const ui::Rect& bounds) {
    return std::make_unique<ui::StatusLine>(bounds, ShellStatusItems());
}

void TShellApp::handleEvent(ui::Event& event) {
    Application::handleEvent(event);
    if (event.type == ui::EventType::Command && Dispatch(event.command)) {
        event.clear();
        ShowKeyringDir();  // the directory setup may have changed it
    }
}

void TShellApp::ShowKeyringDir() {
    if (ui::StatusLine* status = statusLine())
        status->setNote(KeyringDirInUse());
}

bool TShellApp::Dispatch(ui::Command command) {
    using Method = void (TShellApp::*)();
    struct Row {
        ui::Command command;
        Method action;
    };
    static constexpr Row Rows[] = {
        {cmAbout, &TShellApp::ShowAbout},
        {cmSelectFile, &TShellApp::FileSelection},
        {cmChangeDir, &TShellApp::ChangeDir},
        {cmMessageEditor, &TShellApp::MessageEditor},
        {cmDosShell, &TShellApp::DosShell},
        // Keys are added from the file-selection dialog.
        {cmAddKey, &TShellApp::SelectKeyFile},
        {cmExtractKey, &TShellApp::ExtractKeyDialog},
        {cmGenerateKey, &TShellApp::GenerateKeyPair},
        {cmDirectories, &TShellApp::DirectorySetup},
        {cmSwapping, &TShellApp::SwappingOptions},
        {cmExternalPrograms, &TShellApp::ExternalPrograms},
        {cmVideoConfig, &TShellApp::VideoConfiguration},
        {cmSaveOptions, &TShellApp::SaveSettings},
    };
    for (const Row& row : Rows) {
        if (row.command == command) {
            (this->*row.action)();
            return true;
        }
    }
    for (const KeyDialogRow& row : KeyUserIdRows) {
        if (row.command == command) {
            KeyUserIdDialog(row.title, row.option);
            return true;
        }
    }
    if (command == SignKeyRow.command) {
        SignKeyDialog(SignKeyRow.title, SignKeyRow.option);
        return true;
    }
    return false;
}

void TShellApp::idle() {
    Application::idle();
    GiveUpTimeSlice();
}

void TShellApp::DosShell() {
    RunDosShell();
}

void TShellApp::MessageEditor() {
    if (!RunMessageEditor()) {
        ui::messageBox(*this, NoMessageEditorText, ui::MessageKind::Error, ui::mb::OK);
    }
}

}  // namespace tambrilo
