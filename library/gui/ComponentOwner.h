#pragma once

// Which component owns which. The list-form routines walk the components a form owns, and a frame
// owned by the form through its own components; ownership is not the same as the widget tree: a
// frame may sit on a form and yet belong to another owner, and its edits belong to the frame.
//
// The owner of an object is the one set with setComponentOwner; without one, the nearest ancestor
// that is a frame (TZbFrame) or a window. A window itself is owned by nobody unless set.

#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>

namespace zb {

// A frame: a reusable group of controls that owns its own components.
class TZbFrame : public QFrame {
    Q_OBJECT
public:
    explicit TZbFrame(QWidget *parent = nullptr) : QFrame(parent) {}
};

void setComponentOwner(QObject *component, QObject *owner);
QObject *componentOwner(const QObject *component);

// The objects below owner (in creation order, depth first) that owner owns.
QList<QObject *> ownedComponents(QObject *owner);

// The component owner owns under that object name; nullptr when none.
QObject *ownedComponent(QObject *owner, const QString &name);

// Every component owner owns, with a frame replaced by the components it owns (at any depth).
QList<QObject *> ownedComponentsThroughFrames(QObject *owner);

// The class name that keys a form's settings (placement, filters, criteria sets, sort records, grid
// layouts): the C++ class name without its namespace ("TSatisF" for a form named SatisF), so the
// files of the earlier version still match. Every window of one class shares them: a form (a
// window, or the widget of an MDI sub-window) named with a suffix ("SatisF_2") is keyed "TSatisF"
// too. A form that is a plain Qt widget has no class of its own and is known by its object name.
// Any other component is known by its class name.
QString SettingsClassName(const QObject *component);

} // namespace zb

class QAction;

namespace zb {

// An action list: the actions it holds are its QAction children, in order. Like every component it
// has an owner (its form), whose name keys the list's shortcuts.
class TActionList : public QObject {
    Q_OBJECT
public:
    explicit TActionList(QObject *parent = nullptr) : QObject(parent) {}
    QList<QAction *> actions() const;
};

} // namespace zb
