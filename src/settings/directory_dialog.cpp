/*
 * Lets the user edit the directory settings. DirectorySetup puts the values in effect into the
 * global settings, hands them to the dialog as a plain list of texts and, on Ok, turns the
 * answered list back into settings. The list carries no names, so the input lines and both
 * conversions have to keep the same order.
 */
#include "settings/directory_dialog.h"

#include <cstddef>
#include <string>

#include "settings/key_directory.h"
#include "settings/option_dialog.h"
#include "ui/button.h"
#include "ui/dialog_answers.h"
#include "ui/input_line.h"
#include "ui/label.h"

namespace tambrilo {

TDirectoryDialog::TDirectoryDialog() : ui::Dialog({13, 5, 67, 17}, "Directory setup") {
    using ui::Rect;
    auto* pgpDir = add<ui::InputLine>(Rect{2, 3, 38, 4}, kSettingLength);
    add<ui::Label>(Rect{2, 2, 30, 3}, "PGP directory:", pgpDir);
    auto* keyringDir = add<ui::InputLine>(Rect{2, 6, 38, 7}, kSettingLength);
    add<ui::Label>(Rect{2, 5, 30, 6}, "Keyring directory:", keyringDir);
    auto* exeName = add<ui::InputLine>(Rect{2, 9, 38, 10}, kSettingLength);
    add<ui::Label>(Rect{2, 8, 31, 9}, "Name of your PGP executable:", exeName);
    add<ui::Button>(Rect{42, 2, 52, 4}, kOkButtonText, ui::cmOK);
    add<ui::Button>(Rect{42, 4, 52, 6}, kCancelButtonText, ui::cmCancel);
    focusFirst();
}

ui::DataRecord toRecord(const TDirectoryData& data) {
    return {data.PgpDir, data.KeyringDir, data.PgpExeName};
}

TDirectoryData directoryDataFromRecord(const ui::DataRecord& record) {
    // One position is shared by the three calls, so their order decides which text goes to which
    // field.
    std::size_t next = 0;
    TDirectoryData data;
    data.PgpDir = ui::takeText(record, next);
    data.KeyringDir = ui::takeText(record, next);
    data.PgpExeName = ui::takeText(record, next);
    return data;
}

void DirectorySetup(ui::Application& app) {
    TDirectoryData& stored = Settings.DirectoryData;
    // Taken before the settings are touched, to be compared with the directory in use after Ok.
    const std::string keyDirBefore = keyringDirInUse();
    // These come before the askDialog call because the record shown is made from the stored
    // values.
    storeEffectiveValue(stored.PgpDir, GetPgpDir());
    storeEffectiveValue(stored.KeyringDir, GetKeyringDir());
    storeEffectiveValue(stored.PgpExeName, GetPgpExeName());
    TDirectoryDialog dialog;
    const ui::DialogAnswers answers =
        ui::askDialog(app, dialog, ui::Accepting::OkOnly, toRecord(stored));
    if (answers.accepted) {
        stored = directoryDataFromRecord(answers.record);
        // The user heard of the directory when it came into use; Ok on the
        // same one again is no news.
        if (keyringDirInUse() != keyDirBefore) {
            noteBothKeyStores(app);
        }
    }
}

}  // namespace tambrilo
