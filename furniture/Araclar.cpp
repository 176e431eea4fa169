#include "Araclar.h"

#include "AracEditors.h"
#include "FormHeader.h"
#include "MessageBoxPrompt.h"
#include "ShortcutText.h"
#include "TextFile.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace zb {

QString TAraclarItem::displayName(int index) const {
    return Caption.isEmpty() ? QStringLiteral("Item %1").arg(index) : Caption;
}

TAraclarItem &TAraclarItems::AddItem() {
    m_items.append(TAraclarItem{});
    return m_items.last();
}

// ---------------------------------------------------------------------------------------------

namespace toolrecord {

QString fieldProblem(const QString &text, int maxChars) {
    if (!fitsAnsi(text))
        return QStringLiteral("Türkçe kod sayfasında olmayan karakterler var.");
    if (text.size() > maxChars)
        return QStringLiteral("En fazla %1 karakter olabilir.").arg(maxChars);
    return {};
}

namespace {
// How a text that does not fit its field is written: the caption and the hint (declared by the
// host, or typed by the user and checked by the editor) are cut to the field, a character outside
// the code page becoming "?"; a program path or shortcut cut short would name another program or
// key, so such a text is refused.
enum class Overflow { Cut, Refuse };

bool putText(QByteArray &record, int offset, int maxChars, const QString &text, const char *field,
             Overflow overflow, QString *error) {
    if (overflow == Overflow::Refuse) {
        if (const QString problem = fieldProblem(text, maxChars); !problem.isEmpty()) {
            if (error)
                *error = QString::fromLatin1(field) + QStringLiteral(": ") + problem;
            return false;
        }
    }
    QString fitting;
    for (const QChar c : QStringView(text).left(maxChars))
        fitting += fitsAnsi(QString(c)) ? c : u'?';
    QStringEncoder encoder("windows-1254");
    const QByteArray bytes = encoder.encode(fitting);
    record[offset] = char(quint8(bytes.size()));
    std::memcpy(record.data() + offset + 1, bytes.constData(), size_t(bytes.size()));
    return true;
}

QString getText(const char *record, int offset, int maxChars, bool *damaged) {
    int length = quint8(record[offset]);
    if (length > maxChars) {
        length = maxChars;
        if (damaged)
            *damaged = true;
    }
    QStringDecoder decoder("windows-1254");
    return decoder.decode(QByteArrayView(record + offset + 1, length));
}
} // namespace

std::optional<QByteArray> encode(const TAraclarItem &item, QString *error) {
    QByteArray record(kSize, '\0');
    if (!putText(record, kCaptionOffset, kCaptionMax, item.Caption, "Caption", Overflow::Cut, error) ||
        !putText(record, kHintOffset, kHintMax, item.Hint, "Hint", Overflow::Cut, error) ||
        !putText(record, kShortCutOffset, kShortCutMax, item.ShortCut, "ShortCut", Overflow::Refuse, error) ||
        !putText(record, kFileNameOffset, kFileNameMax, item.FileName, "FileName", Overflow::Refuse, error))
        return std::nullopt;
    qToLittleEndian<qint32>(item.ImageIndex, record.data() + kImageIndexOffset);
    return record;
}

TAraclarItem decode(const char *record, bool *damaged) {
    TAraclarItem item;
    item.Caption = getText(record, kCaptionOffset, kCaptionMax, damaged);
    item.Hint = getText(record, kHintOffset, kHintMax, damaged);
    item.ImageIndex = qFromLittleEndian<qint32>(record + kImageIndexOffset);
    item.ShortCut = getText(record, kShortCutOffset, kShortCutMax, damaged);
    item.FileName = getText(record, kFileNameOffset, kFileNameMax, damaged);
    return item;
}

} // namespace toolrecord

// ---------------------------------------------------------------------------------------------

TZbAraclar::TZbAraclar(QObject *owner) : QObject(owner) {}

TZbAraclar::~TZbAraclar() {
    ClearMenuItems();
}

QString TZbAraclar::tr_(const QString &text) const {
    return ZbGenel ? ZbGenel->_(text) : text;
}

int TZbAraclar::ask(const PromptRequest &request) const {
    if (ZbGenel)
        return ZbGenel->prompt().ask(request);
    if (::GenelCmp)
        return ::GenelCmp->prompt().ask(request);
    MessageBoxPrompt prompt;
    return prompt.ask(request);
}

void TZbAraclar::report(const QString &text) const {
    if (ZbGenel)
        ZbGenel->MesajBilgi(text, 1);
    else
        ShowComponentMessage(text);
}

bool TZbAraclar::readRecordFile(const QString &path, QList<TAraclarItem> *items, QString *problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    bool damaged = false;
    const qsizetype whole = data.size() / toolrecord::kSize;
    for (qsizetype i = 0; i < whole; ++i)
        items->append(toolrecord::decode(data.constData() + i * toolrecord::kSize, &damaged));
    if (data.size() % toolrecord::kSize != 0)
        damaged = true;
    if (damaged && problem)
        *problem = QStringLiteral("damaged");
    return true;
}

bool TZbAraclar::writeRecordFile(const QString &path, const QList<TAraclarItem> &items, QString *error) {
    QByteArray data;
    data.reserve(items.size() * toolrecord::kSize);
    for (const TAraclarItem &item : items) {
        const std::optional<QByteArray> record = toolrecord::encode(item, error);
        if (!record)
            return false;
        data += *record;
    }
    return writeFileAtomic(path, data, error);
}

bool TZbAraclar::LoadItemFiles() {
    bool whole = true;
    // Each file's state is noted: one not read whole is not written over without the user's yes.
    auto load = [&](const QString &name, QList<TAraclarItem> *items, QString *notWhole) {
        notWhole->clear();
        const QString path = name.trimmed();
        if (path.isEmpty())
            return false;
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return false; // nothing kept yet
        QString problem;
        if (!info.isFile()) {
            problem = tr_(QStringLiteral("Bu bir dosya değil."));
        } else if (readRecordFile(path, items, &problem)) {
            if (problem.isEmpty())
                return true;
            *notWhole = tr_(QStringLiteral("dosyası bozuk; okunabilen kayıtlar kullanıldı."));
            report(path + u' ' + *notWhole);
            return true;
        }
        // The file stays as it is, and so do the entries held so far.
        whole = false;
        *notWhole = tr_(QStringLiteral("dosyası okunamadı.")) + QStringLiteral("\r\n") + problem;
        report(path + u' ' + *notWhole);
        return false;
    };
    QList<TAraclarItem> fixed;
    if (load(FSbtFileName, &fixed, &m_sbtNotWhole)) {
        // Only the program and the shortcut of a fixed entry are the user's; the rest is declared.
        for (int i = 0; i < fixed.size() && i < Sabitler.count(); ++i) {
            Sabitler.GetItem(i).FileName = fixed.at(i).FileName;
            Sabitler.GetItem(i).ShortCut = fixed.at(i).ShortCut;
        }
    }
    QList<TAraclarItem> user;
    if (load(FTnmFileName, &user, &m_tnmNotWhole)) {
        Tanimlar.ClearItems();
        for (const TAraclarItem &item : user)
            Tanimlar.AddItem() = item;
    }
    return whole;
}

bool TZbAraclar::SaveItemFiles() {
    bool ok = true;
    auto save = [&](const QString &name, const TAraclarItems &items, QString &notWhole) {
        const QString path = name.trimmed();
        if (path.isEmpty())
            return;
        if (!notWhole.isEmpty()) {
            // What could not be read would be lost with the file: only the user may let it go.
            PromptRequest request;
            request.caption = TZbGenelCmp::applicationTitle() + QStringLiteral(" Soru");
            request.text = path + u' ' + notWhole + QStringLiteral("\r\n") +
                           tr_(QStringLiteral("Dosya yeniden yazılırsa okunamayan kayıtları kaybolur. "
                                              "Yine de yazılsın mı?"));
            request.icon = PromptIcon::Question;
            request.buttons = {IdYes, IdNo};
            request.defaultButton = IdNo;
            if (ask(request) != IdYes) {
                ok = false;
                return;
            }
        }
        QString error;
        if (!writeRecordFile(path, items.items(), &error)) {
            ok = false;
            report(path + u' ' + tr_(QStringLiteral("dosyası yazılamadı.")) + QStringLiteral("\r\n") + error);
            return;
        }
        notWhole.clear(); // the file now holds the entries whole
    };
    save(FSbtFileName, Sabitler, m_sbtNotWhole);
    save(FTnmFileName, Tanimlar, m_tnmNotWhole);
    return ok;
}

void TZbAraclar::ClearMenuItems() {
    for (const QPointer<QAction> &action : std::as_const(m_items))
        delete action.data();
    m_items.clear();
}

QList<QAction *> TZbAraclar::menuItems() const {
    QList<QAction *> out;
    for (const QPointer<QAction> &action : m_items)
        if (action)
            out << action.data();
    return out;
}

TAraclarMenuItem *TZbAraclar::addMenuItem(const TAraclarItem &item, bool fixed, int index,
                                          const QString &caption, const QString &hint, int imageIndex) {
    auto *action = new TAraclarMenuItem(caption, FMenuItem);
    action->setObjectName((fixed ? QStringLiteral("AraclarSabit") : QStringLiteral("AraclarTanim")) +
                          QString::number(index));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(textToShortCut(item.ShortCut));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setProperty("ImageIndex", imageIndex);
    action->setProperty("Tag", -1);
    if (FImageList && imageIndex >= 0 && imageIndex < FImageList->Count())
        action->setIcon(QIcon(FImageList->Image(imageIndex)));
    action->setItemNo(index);
    action->fixedEntry = fixed;
    connect(action, &QAction::triggered, this, [this, action, fixed] {
        const ClickEvent &event = fixed ? OnSbtClick : OnTnmClick;
        if (event)
            event(action);
    });
    FMenuItem->addAction(action);
    m_items << action;
    return action;
}

void TZbAraclar::AraclarYukle() {
    if (!FMenuItem)
        return;
    // Only the images this component appended go; the host's own images stay where they are.
    if (FImageList) {
        std::sort(m_appendedImages.begin(), m_appendedImages.end(), std::greater<int>());
        for (int index : std::as_const(m_appendedImages))
            if (index < FImageList->Count())
                FImageList->Delete(index);
    }
    m_appendedImages.clear();
    ClearMenuItems();
    LoadItemFiles();

    for (int i = 0; i < Sabitler.count(); ++i) {
        const TAraclarItem &item = Sabitler.GetItem(i);
        addMenuItem(item, true, i, tr_(item.Caption), tr_(item.Hint), item.ImageIndex);
    }
    if (!Tanimlar.isEmpty()) {
        auto *separator = new QAction(FMenuItem);
        separator->setSeparator(true);
        FMenuItem->addAction(separator);
        m_items << separator;
    }
    for (int j = 0; j < Tanimlar.count(); ++j) {
        const TAraclarItem &item = Tanimlar.GetItem(j);
        int image = -1;
        if (FImageList && QFileInfo(item.FileName).isFile()) {
            const QIcon icon = QFileIconProvider().icon(QFileInfo(item.FileName));
            const QPixmap picture = icon.pixmap(FImageList->Width(), FImageList->Height());
            if (!picture.isNull()) {
                image = FImageList->Add(picture);
                m_appendedImages << image;
            }
        }
        addMenuItem(item, false, j, item.Caption, item.Hint, image);
    }
}

bool TZbAraclar::MenuDuzenle(TZBFormHeader *header) {
    {
        QWidget *host = FMenuItem ? FMenuItem->parentWidget() : nullptr;
        TK_ZbAracMenuF editor(this, host ? host->window() : nullptr);
        if (header)
            editor.ZBFormHeader1->AssignComponent(header, false);
        editor.exec();
    }
    if (!SaveItemFiles())
        return false;
    AraclarYukle();
    return true;
}

} // namespace zb
