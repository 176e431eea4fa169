/*
 * Holds the parts the main form hands over and forwards each call to the matching part. When a
 * part is missing, each call falls back: the text comes back unchanged, the built-in guard runs,
 * TabloYukle reads the file, or nothing happens.
 */
#include "WindowServices.h"

#include "FileSearch.h"
#include "Scheduler.h"
#include "SilentAbort.h"
#include "ZbGenel.h"

#include <QComboBox>

namespace zb::backup {

WindowServices::WindowServices(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("WindowServices"));
}

WindowServices::WindowServices(Parts parts, QObject *parent) : WindowServices(parent) {
    m_parts = std::move(parts);
}

void WindowServices::setParts(Parts parts) {
    m_parts = std::move(parts);
}

void WindowServices::setGenelCmp(TZbGenelCmp *genelCmp) {
    m_parts.genelCmp = genelCmp;
}

TMemTable *WindowServices::table(JobKind kind) const {
    // The kind is the index into the three-slot array; at() throws std::out_of_range past the last
    // slot. An empty slot comes back as null.
    return m_parts.tables.at(std::size_t(kind));
}

QString WindowServices::translate(const QString &text) const {
    return m_parts.genelCmp ? m_parts.genelCmp->_(text) : text;
}

Translator WindowServices::translator() const {
    // The pointer is captured now, so a later setGenelCmp does not change a translator already
    // handed out.
    return [genelCmp = m_parts.genelCmp](const QString &text) { return genelCmp ? genelCmp->_(text) : text; };
}

bool WindowServices::guard(const std::function<void()> &handler) const {
    if (m_parts.genelCmp)
        return m_parts.genelCmp->guard(handler);
    return runGuarded(handler);
}

QString WindowServices::caption() const {
    return m_parts.caption ? m_parts.caption() : QString();
}

void WindowServices::translateForm(QWidget *form) const {
    if (m_parts.fileSearch)
        m_parts.fileSearch->DilDosyasiYukle(form);
}

void WindowServices::loadTable(TDataSet &table, const QString &fileName) const {
    if (m_parts.loadTable)
        m_parts.loadTable(table, fileName);
    else
        TabloYukle(table, fileName);
}

void WindowServices::reloadTables() const {
    if (m_parts.reloadTables)
        m_parts.reloadTables();
}

void WindowServices::fillGroupList(QComboBox *combo, TDataSet &table, bool hepsi) const {
    combo->clear();
    combo->addItems(grupListesi(table, hepsi, translator()));
    // Only with hepsi is the first entry, "Hepsi", selected explicitly.
    if (hepsi)
        combo->setCurrentIndex(0);
}

void WindowServices::startBackup(JobKind kind, const QString &name, bool Manuel, bool Bekle) const {
    // Without a scheduler a start does nothing. With one, a busy refusal's SilentAbort passes up
    // through this call.
    if (m_parts.scheduler)
        m_parts.scheduler->YedekBaslat(kind, name, Manuel, Bekle);
}

void WindowServices::announceJobStored(JobKind kind, const QString &name) {
    emit jobStored(kind, name);
}

} // namespace zb::backup
