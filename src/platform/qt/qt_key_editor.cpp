#include "platform/qt/qt_key_editor.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "keyboard/key_editor.h"
#include "platform/qt/qt_keys.h"

namespace qw::platform::qt {

namespace {

// The key box: a key pressed while it has the focus selects that key.
class KeyBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const std::string label = keyboard::KeyBoxSelection(KeyEventFromQt(*e));
        const int at = label.empty() ? -1 : findText(QString::fromStdString(label));
        if (at >= 0) setCurrentIndex(at);
        else if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) QComboBox::keyPressEvent(e);
    }
};

}  // namespace

void RunKeyEditor(QWidget* parent, keyboard::KeyMap& map, const std::function<void(keyboard::KeyCode)>& play,
                  const std::function<void(QWidget& dialog)>& drive) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Macro and Key Edit");
    auto* layout = new QVBoxLayout(&dialog);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Key Name"));
    auto* keyBox = new KeyBox(&dialog);
    keyBox->setObjectName("Key Name");
    keyBox->setMinimumWidth(160);
    top->addWidget(keyBox);
    auto* defined = new QRadioButton("List defined keys", &dialog);
    auto* all = new QRadioButton("List all available keys", &dialog);
    all->setObjectName("List all available keys");
    defined->setChecked(true);
    top->addWidget(defined);
    top->addWidget(all);
    layout->addLayout(top);
    auto* script = new QPlainTextEdit(&dialog);
    script->setObjectName("Definition");
    script->setMinimumSize(520, 220);
    layout->addWidget(script);

    std::vector<keyboard::KeyEditorEntry> entries;
    auto fill = [&] {
        const QString was = keyBox->currentText();
        keyBox->clear();
        entries = keyboard::KeyEditorList(map, all->isChecked());
        for (const auto& e : entries) keyBox->addItem(QString::fromStdString(e.label));
        const int at = keyBox->findText(was);
        keyBox->setCurrentIndex(at >= 0 ? at : (entries.empty() ? -1 : 0));
    };
    auto selected = [&]() -> keyboard::KeyCode {
        const int i = keyBox->currentIndex();
        return i >= 0 && size_t(i) < entries.size() ? entries[size_t(i)].code : 0;
    };
    auto show = [&] {
        const keyboard::KeyDefinition* d = selected() ? keyboard::Fetch(map, selected()) : nullptr;
        script->setPlainText(d ? QString::fromStdString(keyboard::DefinitionToScript(d->data, d->text)) : QString());
    };
    QObject::connect(keyBox, &QComboBox::currentIndexChanged, &dialog, show);
    QObject::connect(defined, &QRadioButton::toggled, &dialog, fill);

    // The buttons insert their key at the caret; Ctrl and Shift as the editor's rules say.
    auto* buttons = new QGridLayout;
    const char* names[] = {"Ins", "Del", "Home", "End", "PgUp", "PgDn", "Up", "Down", "Left", "Right", "Tab",
                           "BTab", "Esc", "Bksp", "NumLk", "&Begin embedded command", "&End embedded command"};
    int n = 0;
    for (const char* name : names) {
        auto* b = new QPushButton(name, &dialog);
        b->setAutoDefault(false);
        const std::string label = name;
        QObject::connect(b, &QPushButton::clicked, &dialog, [script, label] {
            const auto mods = QGuiApplication::keyboardModifiers();
            script->insertPlainText(QString::fromStdString(keyboard::KeyEditorButtonText(
                label, mods & Qt::ControlModifier, mods & Qt::ShiftModifier)));
            script->setFocus();
        });
        buttons->addWidget(b, n / 6, n % 6, 1, n >= 15 ? 3 : 1);
        n += n >= 15 ? 3 : 1;
    }
    layout->addLayout(buttons);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* remove = box->addButton("Delete", QDialogButtonBox::ActionRole);
    auto* playButton = box->addButton("Play", QDialogButtonBox::ActionRole);
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&] {
        const keyboard::KeyCode code = selected();
        if (!code) {
            QMessageBox::warning(&dialog, "Macro and Key Edit", keyboard::kSelectKeyFirst);
            return;  // the dialog stays open
        }
        const auto bytes = keyboard::ScriptToDefinition(script->toPlainText().toStdString());
        keyboard::Define(map, code, bytes, true, keyboard::KeyLayer::kUser);
        dialog.accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        if (const keyboard::KeyCode code = selected()) {
            keyboard::Define(map, code, {}, true, keyboard::KeyLayer::kUser);
            fill();
            show();
        }
    });
    QObject::connect(playButton, &QPushButton::clicked, &dialog, [&] {
        if (const keyboard::KeyCode code = selected(); code && play) play(code);
    });
    fill();
    show();
    keyBox->setFocus();
    if (drive) QTimer::singleShot(0, &dialog, [&] { drive(dialog); });
    dialog.exec();
}

}  // namespace qw::platform::qt
