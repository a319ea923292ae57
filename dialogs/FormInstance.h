#pragma once
// The one window of a shared dialog. The first use loads it (its constructor is the load
// handler); hiding keeps it and its state; unloading forgets it at once, so that the next use
// loads a fresh window, and deletes it once control is back in the event loop (an unload from
// inside the window's own modal loop or handler is safe).
#include <QPointer>
#include <QWidget>

namespace zel {

template <typename Form> class FormInstance
{
public:
    static Form& get()
    {
        if (s_form.isNull())
            s_form = new Form();
        return *s_form;
    }
    static bool isLoaded() { return !s_form.isNull(); }
    // Whether `form` is the window held here (not one that a caller made of its own).
    static bool holds(const Form* form) { return form && s_form.data() == form; }
    // A window of the main menu's entries: loaded when needed, shown modally with `owner` as its
    // owner, and unloaded once it has closed, so that the next use loads it afresh.
    static void showModal(QWidget* owner)
    {
        Form& form = get();
        if (owner && form.parentWidget() != owner)
            form.setParent(owner, form.windowFlags());
        const QPointer<Form> shown(&form);
        form.exec();
        if (holds(shown.data()))
            unload();
    }
    static void unload()
    {
        Form* form = s_form.data();
        if (!form)
            return;
        s_form.clear();
        form->hide();
        form->deleteLater();
    }

private:
    static inline QPointer<Form> s_form;
};

} // namespace zel
