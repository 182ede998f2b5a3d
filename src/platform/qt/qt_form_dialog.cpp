#include "platform/qt/qt_form_dialog.h"

#include <functional>
#include <memory>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qw::platform::qt {

namespace {

using settings::FieldValue;
using settings::FormField;
using Kind = settings::FormField::Kind;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One control, how to read it back, and the widget its enable rule greys.
struct Control {
    std::function<FieldValue()> read;
    QWidget* widget = nullptr;
};

// Calls `changed` whenever the user changes the control.
void WatchChanges(QWidget* w, const std::function<void()>& changed) {
    if (auto* box = qobject_cast<QCheckBox*>(w)) QObject::connect(box, &QCheckBox::toggled, box, changed);
    else if (auto* list = qobject_cast<QComboBox*>(w))
        QObject::connect(list, &QComboBox::currentIndexChanged, list, changed);
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) QObject::connect(edit, &QLineEdit::textChanged, edit, changed);
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) WatchChanges(cw, changed);
}

Control MakeControl(const FormField& f, const FieldValue& value, QFormLayout* form, QWidget* owner) {
    switch (f.kind) {
    case Kind::Check: {
        auto* box = new QCheckBox(Q(f.label), owner);
        box->setObjectName(Q(f.label));
        box->setChecked(std::get<bool>(value));
        form->addRow(box);
        return {[box]() -> FieldValue { return box->isChecked(); }, box};
    }
    case Kind::Choice: {
        auto* list = new QComboBox(owner);
        list->setObjectName(Q(f.label));
        const long current = std::get<long>(value);
        bool listed = false;
        for (const auto& c : f.choices) {
            list->addItem(Q(c.label), qlonglong(c.value));
            if (c.value == current) listed = true;
        }
        // A stored value the list does not name shows as itself and survives.
        if (!listed) list->addItem(QString::number(current), qlonglong(current));
        list->setCurrentIndex(list->findData(qlonglong(current)));
        form->addRow(Q(f.label), list);
        return {[list]() -> FieldValue { return long(list->currentData().toLongLong()); }, list};
    }
    case Kind::Number: {
        auto* edit = new QLineEdit(QString::number(std::get<long>(value)), owner);
        edit->setObjectName(Q(f.label));
        form->addRow(Q(f.label), edit);
        const long old = std::get<long>(value);
        // Text that is no number leaves the value as it was.
        return {[edit, old]() -> FieldValue {
            bool ok = false;
            const long v = edit->text().trimmed().toLong(&ok);
            return ok ? v : old;
        }, edit};
    }
    case Kind::Text: {
        auto* edit = new QLineEdit(Q(std::get<std::string>(value)), owner);
        edit->setObjectName(Q(f.label));
        if (f.maxLength) edit->setMaxLength(int(f.maxLength));
        form->addRow(Q(f.label), edit);
        return {[edit]() -> FieldValue { return edit->text().toStdString(); }, edit};
    }
    case Kind::CheckedText: {
        auto* row = new QWidget(owner);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(Q(f.label), row);
        box->setObjectName(Q(f.label));
        auto* edit = new QLineEdit(Q(std::get<std::string>(value)), row);
        edit->setObjectName(Q(f.label) + " field");
        if (f.maxLength) edit->setMaxLength(int(f.maxLength));
        h->addWidget(box);
        h->addWidget(edit);
        const bool on = !std::get<std::string>(value).empty();
        box->setChecked(on);
        edit->setEnabled(on);
        const QString fill = Q(f.fillWhenChecked);
        QObject::connect(box, &QCheckBox::toggled, edit, [edit, fill](bool checked) {
            edit->setEnabled(checked);
            if (checked && edit->text().isEmpty()) edit->setText(fill);
        });
        // A field left without a value unchecks its box.
        QObject::connect(edit, &QLineEdit::editingFinished, box, [edit, box] {
            if (edit->text().isEmpty()) box->setChecked(false);
        });
        form->addRow(row);
        return {[box, edit]() -> FieldValue {
            return box->isChecked() ? edit->text().toStdString() : std::string();
        }, row};
    }
    case Kind::Button: {
        auto* button = new QPushButton(Q(f.label), owner);
        button->setObjectName(Q(f.label));
        button->setAutoDefault(false);
        form->addRow(button);
        return {[]() -> FieldValue { return false; }, button};
    }
    }
    return {};
}

struct PageControls {
    const settings::FormPage* page = nullptr;
    std::vector<Control> controls;
    bool built = false;
};

}  // namespace

std::optional<int> RunFormDialogDriven(QWidget* parent, const settings::Form& form, settings::Record& shadow,
                                       int startPage, const std::function<void(QWidget& dialog)>& drive) {
    QDialog dialog(parent);
    dialog.setWindowTitle(Q(form.title));
    auto* layout = new QVBoxLayout(&dialog);
    std::vector<PageControls> pages(form.pages.size());
    std::vector<QWidget*> holders;
    QTabWidget* tabs = nullptr;
    QPushButton* okButton = nullptr;
    if (form.pages.size() > 1) {
        tabs = new QTabWidget(&dialog);
        layout->addWidget(tabs);
    }
    // A page's controls are made when it is first shown, from the shadow as
    // the pages left before it made it.
    auto build = [&](size_t i) {
        PageControls& pc = pages[i];
        if (pc.built) return;
        pc.built = true;
        pc.page = &form.pages[i];
        auto* fl = new QFormLayout(holders[i]);
        const auto values = settings::PageValues(*pc.page, shadow);
        for (size_t k = 0; k < pc.page->fields.size(); ++k)
            pc.controls.push_back(MakeControl(pc.page->fields[k], values[k], fl, holders[i]));
        // The enable rules and OK follow the values as the user changes them.
        auto follow = [&, i] {
            PageControls& p = pages[i];
            std::vector<FieldValue> now;
            for (auto& c : p.controls) now.push_back(c.read());
            for (size_t k = 0; k < p.controls.size(); ++k)
                if (p.page->fields[k].enabledWhen && p.controls[k].widget)
                    p.controls[k].widget->setEnabled(p.page->fields[k].enabledWhen(now));
            if (i == 0 && form.okWhen && okButton) okButton->setEnabled(form.okWhen(now));
        };
        for (auto& c : pc.controls)
            if (c.widget) WatchChanges(c.widget, follow);
        // A button's form works on a copy of the shadow, kept on its OK.
        for (size_t k = 0; k < pc.controls.size(); ++k) {
            const FormField& f = pc.page->fields[k];
            auto* button = qobject_cast<QPushButton*>(pc.controls[k].widget);
            if (f.kind != Kind::Button || !button || !f.opens) continue;
            QObject::connect(button, &QPushButton::clicked, &dialog, [&, i, k] {
                std::vector<FieldValue> now;
                for (auto& c : pages[i].controls) now.push_back(c.read());
                settings::Form sub;
                if (!pages[i].page->fields[k].opens(now, sub)) return;
                settings::Record copy = shadow;
                if (RunFormDialogDriven(&dialog, sub, copy, 0, drive)) shadow = copy;
            });
        }
        follow();
    };
    auto leave = [&](size_t i) {
        PageControls& pc = pages[i];
        if (!pc.built) return;
        std::vector<FieldValue> values;
        for (auto& c : pc.controls) values.push_back(c.read());
        settings::LeavePage(*pc.page, values, shadow);
    };
    for (size_t i = 0; i < form.pages.size(); ++i) {
        auto* holder = new QWidget;
        holders.push_back(holder);
        if (tabs) {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setWidget(holder);
            tabs->addTab(scroll, Q(form.pages[i].title));
        } else {
            layout->addWidget(holder);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    okButton = buttons->button(QDialogButtonBox::Ok);
    size_t current = size_t(std::clamp(startPage, 0, int(form.pages.size()) - 1));
    build(current);
    if (tabs) {
        tabs->setCurrentIndex(int(current));
        QObject::connect(tabs, &QTabWidget::currentChanged, &dialog, [&](int index) {
            leave(current);
            current = size_t(index);
            build(current);
        });
    }
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The first control of the page has the focus, not the tab bar.
    for (auto& c : pages[current].controls)
        if (c.widget && c.widget->isEnabled()) {
            c.widget->setFocus();
            break;
        }
    if (tabs) dialog.resize(620, 600);  // the long pages without scrolling sideways
    if (drive) QTimer::singleShot(0, &dialog, [&] { drive(dialog); });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    leave(current);
    return int(current);
}

std::optional<int> RunFormDialog(QWidget* parent, const settings::Form& form, settings::Record& shadow, int page) {
    return RunFormDialogDriven(parent, form, shadow, page, {});
}

}  // namespace qw::platform::qt
