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
