#include "platform/qt/qt_colour_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qw::platform::qt {

namespace {

QString Css(display::Rgb c) { return QString::asprintf("#%06x", unsigned(c & 0xFFFFFF)); }

// A label drawn in the colours of an entry (the visible half of a blink).
void Style(QLabel* label, uint16_t entry, display::DisplayMode mode, const display::Palette& pal) {
    const display::RunColours rc = display::ResolveRunColours(entry, mode, false);
    label->setStyleSheet(QString("QLabel { color: %1; background: %2; text-decoration: %3; padding: 2px; }")
                             .arg(Css(pal[rc.foreground]), Css(pal[rc.background]),
                                  rc.underline ? "underline" : "none"));
}

// "Select Colors" for one entry.
class SelectColours final : public QDialog {
public:
    SelectColours(QWidget* parent, uint16_t entry, display::DisplayMode mode, const display::Palette& pal)
        : QDialog(parent), mode_(mode), palette_(pal) {
        setWindowTitle("Select Colors");
        auto* grid = new QGridLayout(this);
        fg_ = new QComboBox(this);
        fg_->setObjectName("foreground");
        bg_ = new QComboBox(this);
        bg_->setObjectName("background");
        for (int i = 0; i < 16; ++i) fg_->addItem(QString::fromStdString(display::PaletteColourName(i)));
        for (int i = 0; i < display::BackgroundChoices(mode); ++i)
            bg_->addItem(QString::fromStdString(display::PaletteColourName(i)));
        blink_ = new QCheckBox("Blink", this);
        blink_->setObjectName("blink");
        underline_ = new QCheckBox("Underline", this);
        underline_->setObjectName("underline");
        blink_->setEnabled(display::ModeHasBlink(mode));
        underline_->setEnabled(display::ModeHasUnderline(mode));
        sample_ = new QLabel("Sample text", this);
        sample_->setObjectName("sample");
        grid->addWidget(new QLabel("Foreground Text", this), 0, 0);
        grid->addWidget(fg_, 0, 1);
        grid->addWidget(new QLabel("Background", this), 1, 0);
        grid->addWidget(bg_, 1, 1);
        grid->addWidget(blink_, 2, 0);
        grid->addWidget(underline_, 2, 1);
        grid->addWidget(sample_, 3, 0, 1, 2);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        grid->addWidget(buttons, 4, 0, 1, 2);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        const display::EntryColours c = display::SplitEntry(entry, mode);
        fg_->setCurrentIndex(c.foreground);
        bg_->setCurrentIndex(c.background);
        blink_->setChecked(c.blink);
        underline_->setChecked(c.underline);
        for (auto* box : {fg_, bg_})
            connect(box, &QComboBox::currentIndexChanged, this, [this] { Update(); });
        for (auto* box : {blink_, underline_}) connect(box, &QCheckBox::toggled, this, [this] { Update(); });
        Update();
    }
    uint16_t Entry() const {
        display::EntryColours c;
        c.foreground = fg_->currentIndex();
        c.background = bg_->currentIndex();
        c.blink = blink_->isChecked();
        c.underline = underline_->isChecked();
        return display::JoinEntry(c, mode_);
    }

private:
    void Update() { Style(sample_, Entry(), mode_, palette_); }
    display::DisplayMode mode_;
    display::Palette palette_;
    QComboBox *fg_, *bg_;
    QCheckBox *blink_, *underline_;
    QLabel* sample_;
};

}  // namespace

ColourDialog::ColourDialog(QWidget* parent, const display::ColourSettings& colours,
                           display::ColourTableConverter convert)
    : QDialog(parent), working_(colours), convert_(std::move(convert)) {
    setWindowTitle("Edit Colors");
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel("To edit an attribute, click on the 'X'.", this));
    auto* grid = new QGridLayout();
    for (int i = 0; i < 16; ++i) {
        auto* x = new QPushButton("X", this);
        x->setObjectName(QString("edit%1").arg(i));
        x->setFixedWidth(28);
        samples_[size_t(i)] = new QLabel(QString::fromStdString(display::ColourEntryLabel(i)), this);
        samples_[size_t(i)]->setObjectName(QString("sample%1").arg(i));
        const int row = i % 8, col = (i / 8) * 2;
        grid->addWidget(x, row, col);
        grid->addWidget(samples_[size_t(i)], row, col + 1);
        connect(x, &QPushButton::clicked, this, [this, i] { EditEntry(i); });
    }
    top->addLayout(grid);

    auto* options = new QHBoxLayout();
    auto* bit7 = new QGroupBox("Blink / Underline", this);
    auto* bit7Layout = new QVBoxLayout(bit7);
    off_ = new QRadioButton("Off", bit7);
    blink_ = new QRadioButton("Blink", bit7);
    underline_ = new QRadioButton("Underline", bit7);
    bright_ = new QCheckBox("Bright Backgrounds", bit7);
    off_->setObjectName("bit7Off");
    blink_->setObjectName("bit7Blink");
    underline_->setObjectName("bit7Underline");
    bright_->setObjectName("bright");
    for (QWidget* w : {static_cast<QWidget*>(off_), static_cast<QWidget*>(blink_),
                       static_cast<QWidget*>(underline_), static_cast<QWidget*>(bright_)})
        bit7Layout->addWidget(w);
    auto* type = new QGroupBox("Attribute type", this);
    auto* typeLayout = new QVBoxLayout(type);
    full_ = new QRadioButton("Full attributes", type);
    eightBit_ = new QRadioButton("8 bit attributes", type);
    full_->setObjectName("full");
    eightBit_->setObjectName("eightBit");
    typeLayout->addWidget(full_);
    typeLayout->addWidget(eightBit_);
    options->addWidget(bit7);
    options->addWidget(type);
    top->addLayout(options);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(off_), static_cast<QAbstractButton*>(blink_),
                               static_cast<QAbstractButton*>(underline_), static_cast<QAbstractButton*>(bright_),
                               static_cast<QAbstractButton*>(full_), static_cast<QAbstractButton*>(eightBit_)})
        connect(b, &QAbstractButton::clicked, this, [this] { ModeChanged(); });

    auto* actions = new QHBoxLayout();
    auto* map = new QPushButton("Change Color Map...", this);
    map->setObjectName("colourMap");
    auto* colourDefaults = new QPushButton("Use color defaults", this);
    colourDefaults->setObjectName("colourDefaults");
    auto* monoDefaults = new QPushButton("Use monochrome defaults", this);
    monoDefaults->setObjectName("monoDefaults");
    actions->addWidget(map);
    actions->addWidget(colourDefaults);
    actions->addWidget(monoDefaults);
    top->addLayout(actions);
    connect(map, &QPushButton::clicked, this, [this] { EditColourMap(); });
    connect(colourDefaults, &QPushButton::clicked, this, [this] {
        working_.table = display::DefaultsForMode(false, working_.mode, convert_);
        Refresh();
    });
    connect(monoDefaults, &QPushButton::clicked, this, [this] {
        working_.table = display::DefaultsForMode(true, working_.mode, convert_);
        Refresh();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Refresh();
}

void ColourDialog::Refresh() {
    refreshing_ = true;
    const display::AttributeType t = display::AttributeTypeForMode(working_.mode);
    full_->setChecked(t.full);
    eightBit_->setChecked(!t.full);
    off_->setChecked(t.bit7 == display::AttributeType::Bit7::Off);
    blink_->setChecked(t.bit7 == display::AttributeType::Bit7::Blink);
    underline_->setChecked(t.bit7 == display::AttributeType::Bit7::Underline);
    bright_->setChecked(t.brightBackgrounds);
    for (QWidget* w : {static_cast<QWidget*>(off_), static_cast<QWidget*>(blink_),
                       static_cast<QWidget*>(underline_)})
        w->setEnabled(!t.full);
    bright_->setEnabled(!t.full && t.bit7 != display::AttributeType::Bit7::Off);
    for (int i = 0; i < 16; ++i)
        Style(samples_[size_t(i)], working_.table[size_t(i)], working_.mode, working_.palette);
    refreshing_ = false;
}

void ColourDialog::ModeChanged() {
    if (refreshing_) return;
    display::AttributeType t;
    t.full = full_->isChecked();
    t.bit7 = blink_->isChecked() ? display::AttributeType::Bit7::Blink
             : underline_->isChecked() ? display::AttributeType::Bit7::Underline
                                       : display::AttributeType::Bit7::Off;
    t.brightBackgrounds = bright_->isChecked();
    const display::DisplayMode mode = display::ModeForAttributeType(t);
    if (mode != working_.mode) {
        // The entries keep their look: they are re-encoded for the new meaning of the bits.
        if (convert_) working_.table = convert_(working_.table, working_.mode, mode);
        working_.mode = mode;
    }
    Refresh();
}

void ColourDialog::EditEntry(int index) {
    SelectColours d(this, working_.table[size_t(index & 15)], working_.mode, working_.palette);
    if (d.exec() != QDialog::Accepted) return;
    working_.table[size_t(index & 15)] = d.Entry();
    Refresh();
}

void ColourDialog::EditColourMap() {
    QDialog d(this);
    d.setWindowTitle("Color Map");
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel("Click on the color you wish to change.", &d));
    auto* grid = new QGridLayout();
    display::Palette pal = working_.palette;
    for (int i = 0; i < 16; ++i) {
        auto* b = new QPushButton(QString::fromStdString(display::PaletteColourName(i)), &d);
        b->setObjectName(QString("colour%1").arg(i));
        auto paint = [b, &pal, i] {
            const display::Rgb c = pal[size_t(i)];
            const int lum = int(((c >> 16) & 255) * 3 + ((c >> 8) & 255) * 6 + (c & 255)) / 10;
            b->setStyleSheet(QString("QPushButton { background: %1; color: %2; }")
                                 .arg(Css(c), lum < 128 ? "#ffffff" : "#000000"));
        };
        paint();
        connect(b, &QPushButton::clicked, &d, [&pal, i, paint, &d] {
            const display::Rgb c = pal[size_t(i)];
            QColor chosen = QColorDialog::getColor(QColor((c >> 16) & 255, (c >> 8) & 255, c & 255), &d,
                                                   QString::fromStdString(display::PaletteColourName(i)));
            if (!chosen.isValid()) return;
            pal[size_t(i)] = display::Rgb(chosen.red() << 16 | chosen.green() << 8 | chosen.blue());
            paint();
        });
        grid->addWidget(b, i % 8, i / 8);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    working_.palette = pal;
    Refresh();
}

bool EditColours(QWidget* parent, display::ColourSettings& colours,
                 const display::ColourTableConverter& convert) {
    ColourDialog d(parent, colours, convert);
    if (d.exec() != QDialog::Accepted) return false;
    colours = d.Result();
    return true;
}

}  // namespace qw::platform::qt
