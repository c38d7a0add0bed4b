#pragma once
// "GPRS Settings": the access point name, user name and password with which a
// cellular (GSM) unit opens its data connection, and a list of carrier
// presets that fills all three. The password is masked in its box and never
// logged.

#include "setup/CallRules.h"
#include "setup/ui/SetupWindow.h"

#include <array>

class QGroupBox;
class QListWidget;

namespace kv {

class EntryBox;

class SetupGPRS : public SetupWindow {
    Q_OBJECT
public:
    explicit SetupGPRS(SetupContext context);

    std::array<QGroupBox*, 3> frames{};  // frmApnn, frmUsrn, frmPswd
    EntryBox* mskApnn = nullptr;
    EntryBox* mskUsrn = nullptr;
    EntryBox* mskPswd = nullptr;
    QListWidget* ListDefault = nullptr;
    QPushButton* sscDefault = nullptr;

protected:
    void fillControls() override;
    QList<CommandLine> prepareWrite() override;
    void commitWrite() override;
    bool checkBeforeWrite() override;
    void activated() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPresets();
    void presetChosen(int row);
    void closePresets();
    void cancelPressed();
    std::array<EntryBox*, 3> boxes() const { return {mskApnn, mskUsrn, mskPswd}; }

    GprsSettings pending_;
};

} // namespace kv
