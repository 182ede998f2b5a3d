#pragma once
// The colour dialogs: "Edit Colors" with one sample per colour-table entry,
// "Select Colors" for one entry, and "Color Map" for the palette.
#include <QDialog>
#include <array>

#include "display/colour_dialog.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QRadioButton;

namespace qw::platform::qt {

class ColourDialog final : public QDialog {
public:
    ColourDialog(QWidget* parent, const display::ColourSettings& colours,
                 display::ColourTableConverter convert);
    const display::ColourSettings& Result() const { return working_; }

    // The parts of the dialog that open further dialogs, for the buttons.
    void EditEntry(int index);
    void EditColourMap();

private:
    void Refresh();
    void ModeChanged();
    display::ColourSettings working_;
    display::ColourTableConverter convert_;
    std::array<QLabel*, 16> samples_{};
    QRadioButton *off_, *blink_, *underline_, *full_, *eightBit_;
    QCheckBox* bright_;
    bool refreshing_ = false;
};

// Shows "Edit Colors"; on OK the colours are changed and true is returned.
bool EditColours(QWidget* parent, display::ColourSettings& colours,
                 const display::ColourTableConverter& convert);

}  // namespace qw::platform::qt
