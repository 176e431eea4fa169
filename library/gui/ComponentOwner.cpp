#include "ComponentOwner.h"

#include "ShellFiles.h" // FormClassName

#include <QMdiSubWindow>
#include <QWidget>

namespace zb {
namespace {

// Kept as a child of the owned object, so the link goes with it and never dangles.
class OwnerLink : public QObject {
public:
    OwnerLink(QObject *component, QObject *ownerObject) : QObject(component), owner(ownerObject) {
        setObjectName(QStringLiteral("zb_owner_link"));
    }
    QPointer<QObject> owner;
};

OwnerLink *linkOf(const QObject *component) {
    for (QObject *child : component->children())
        if (auto *link = dynamic_cast<OwnerLink *>(child))
            return link;
    return nullptr;
}

bool ownsOwnComponents(const QObject *o) {
    if (qobject_cast<const TZbFrame *>(o))
        return true;
    auto *w = qobject_cast<const QWidget *>(o);
    return w && w->isWindow();
}

void collect(QObject *owner, QObject *under, QList<QObject *> &out) {
    for (QObject *child : under->children()) {
        if (dynamic_cast<OwnerLink *>(child))
            continue;
        if (componentOwner(child) == owner)
            out.append(child);
        collect(owner, child, out);
    }
}

} // namespace

void setComponentOwner(QObject *component, QObject *owner) {
    if (!component)
        return;
    if (OwnerLink *link = linkOf(component))
        link->owner = owner;
    else
        new OwnerLink(component, owner);
}

QObject *componentOwner(const QObject *component) {
    if (!component)
        return nullptr;
    if (OwnerLink *link = linkOf(component))
        return link->owner;
    if (auto *w = qobject_cast<const QWidget *>(component); w && w->isWindow())
        return nullptr;
    for (QObject *p = component->parent(); p; p = p->parent())
        if (ownsOwnComponents(p) || !p->parent())
            return p;
    return nullptr;
}

QList<QObject *> ownedComponents(QObject *owner) {
    QList<QObject *> out;
    if (owner)
        collect(owner, owner, out);
    return out;
}

QObject *ownedComponent(QObject *owner, const QString &name) {
    for (QObject *o : ownedComponents(owner))
        if (o->objectName() == name)
            return o;
    return nullptr;
}

QList<QObject *> ownedComponentsThroughFrames(QObject *owner) {
    QList<QObject *> out;
    for (QObject *o : ownedComponents(owner)) {
        if (qobject_cast<TZbFrame *>(o))
            out += ownedComponentsThroughFrames(o);
        else
            out.append(o);
    }
    return out;
}

namespace {

// Qt's own classes (QWidget, QDialog, ...) name no form: a widget of one has no class of its own.
bool isQtClass(const QString &className) {
    return className.size() > 1 && className[0] == u'Q' && className[1].isUpper();
}

} // namespace

QString SettingsClassName(const QObject *component) {
    if (!component)
        return {};
    const QString className = FormClassName(component);
    auto *w = qobject_cast<const QWidget *>(component);
    // A form is a window, or the widget of an MDI sub-window (shown inside the main window).
    const bool form = w && (w->isWindow() || qobject_cast<const QMdiSubWindow *>(w->parentWidget()));
    if (!form)
        return className;
    const QString name = w->objectName();
    // A plain Qt widget shown as a form carries its class name as its object name.
    if (isQtClass(className))
        return name.isEmpty() ? className : name;
    // Every window of a class shares its settings, a second one named with a suffix ("SatisF_2"
    // of TSatisF) too: the key is the class name alone.
    return className;
}

} // namespace zb

#include <QAction>

namespace zb {

QList<QAction *> TActionList::actions() const {
    return findChildren<QAction *>(Qt::FindDirectChildrenOnly);
}

} // namespace zb
