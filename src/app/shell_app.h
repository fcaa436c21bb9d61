#pragma once

#include <memory>
#include <string>

#include "ui/application.h"

namespace tambrilo {

class ApplicationHandover;

// The shell's application object: the menu bar, the status line, and one
// method per command. It holds no shell state of its own; the settings and the
// dialog records live in their subsystems for the whole run.
//
// The methods are defined beside the subsystem they belong to: the option
// dialogs in src/settings/, the file selection in src/files/, the key
// dialogs in src/keys/, the rest in src/app/.
class TShellApp : public ui::Application {
  public:
    TShellApp(ui::Backend& backend, int screenMode);
    ~TShellApp() override;

    void handleEvent(ui::Event& event) override;
    void idle() override;

    virtual void CheckSetup();
    virtual void ShowAbout();
    virtual void ChangeDir();
    virtual void DosShell();
    virtual void FileSelection();
    // The file dialog opened to add keys: opening a file adds its keys.
    virtual void SelectKeyFile();
    virtual void KeyUserIdDialog(const std::string& title, const std::string& option);
    virtual void GenerateKeyPair();
    virtual void ExtractKeyDialog();
    virtual void SignKeyDialog(const std::string& title, const std::string& option);
    virtual void DirectorySetup();
    virtual void ExternalPrograms();
    virtual void SwappingOptions();
    virtual void VideoConfiguration();
    virtual void SaveSettings();

  protected:
    std::unique_ptr<ui::MenuBar> initMenuBar(const ui::Rect& bounds) override;
    std::unique_ptr<ui::StatusLine> initStatusLine(const ui::Rect& bounds) override;

  private:
    void MessageEditor();
    // Puts the keyring directory in use on the status line.
    void ShowKeyringDir();
    // Carries out a command of the dispatch table; false for any other.
    bool Dispatch(ui::Command command);

    // Registered with the runner while the application lives.
    std::unique_ptr<ApplicationHandover> handover_;
};

}  // namespace tambrilo
