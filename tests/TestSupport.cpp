/*
 * Implements the test fixtures. Db holds one attachment to a database file and runs every
 * statement in a transaction of its own, committed before it returns. Str, Int and Num turn a
 * TValue into plain values for assertions. MigrationTest copies the template databases into a
 * temporary folder in SetUp, opens the helper attachments and the form only on first use, and
 * releases them in TearDown. RecordingBoxes logs each message box through Shown and answers
 * tick-box boxes through the test's tick function. The remaining free functions search a report
 * that was read back, set a database file's header settings through a short attachment, and cap
 * file sizes to mimic a full disk.
 */
#include "TestSupport.h"

#include "Errors.h"
#include "Schema.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>

namespace {
// The folder of the empty template databases comes from the TEMPLATE_DIR macro given at build
// time.
const QString kTemplates = QStringLiteral(TEMPLATE_DIR);
}

Db::Db(const QString& path) {
    // Texts are converted through the WIN1252 connection character set on every helper attachment.
    db_.Attach(path, "SYSDBA", "masterkey", "WIN1252");
}

Db::~Db() = default;

void Db::Exec(const QString& sql, const std::vector<TValue>& params) {
    FbTransaction tr;
    tr.Start(db_);
    FbStatement st(db_, tr, sql);
    st.Execute(tr, params);
    tr.Commit();
}

std::vector<TRow> Db::Rows(const QString& sql, const std::vector<TValue>& params) {
    FbTransaction tr;
    tr.Start(db_);
    std::vector<TRow> rows;
    {
        FbStatement st(db_, tr, sql);
        st.Execute(tr, params);
        TRow row;
        while (st.Fetch(row))
            rows.push_back(row);
    }
    tr.Commit();
    return rows;
}

TValue Db::Scalar(const QString& sql, const std::vector<TValue>& params) {
    auto rows = Rows(sql, params);
    // No rows, or a first row with no columns, gives an empty TValue, which Int reads as 0.
    return rows.empty() || rows[0].empty() ? TValue{} : rows[0][0];
}

int64_t Db::Count(const QString& table, const QString& where) {
    // The table and the condition are pasted into the SQL as they are, so Count("SCA_SAIDA",
    // "SAI_NUMERO = 1") runs "SELECT COUNT(*) FROM SCA_SAIDA WHERE SAI_NUMERO = 1".
    return Int(Scalar("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where)));
}

void Db::Insert(const QString& table, const std::vector<std::pair<QString, TValue>>& columns) {
    QStringList names, marks;
    std::vector<TValue> values;
    for (const auto& [name, value] : columns) {
        names << name;
        marks << "?";
        values.push_back(value);
    }
    // {{"A", 1}, {"B", "x"}} gives "INSERT INTO T (A, B) VALUES (?, ?)", with 1 and "x" bound in
    // that order.
    Exec("INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
}

QStringList Db::Lines(const QString& sql, const std::vector<TValue>& params) {
    QStringList out;
    for (const TRow& r : Rows(sql, params)) {
        QStringList cols;
        for (const TValue& v : r)
            cols << (IsNull(v) ? QString("NULL") : Str(v));
        out << cols.join('|');
    }
    return out;
}

// A date-time, or any other alternative, gives an empty string here; Num is the helper that reads
// date-times.
QString Str(const TValue& v) {
    if (auto p = std::get_if<QString>(&v)) return *p;
    if (auto p = std::get_if<int64_t>(&v)) return QString::number(*p);
    if (auto p = std::get_if<TCurrency>(&v)) return p->ToString();
    if (auto p = std::get_if<double>(&v)) return QString::number(*p);
    return {};
}

int64_t Int(const TValue& v) {
    if (auto p = std::get_if<int64_t>(&v)) return *p;
    // Integer division drops the fraction, so any fixed-point amount below one unit gives 0.
    if (auto p = std::get_if<TCurrency>(&v)) return p->units / TCurrency::kScale;
    if (auto p = std::get_if<double>(&v)) return static_cast<int64_t>(*p);
    return 0;
}

double Num(const TValue& v) {
    if (auto p = std::get_if<int64_t>(&v)) return static_cast<double>(*p);
    if (auto p = std::get_if<TCurrency>(&v)) return p->ToDouble();
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<TDateTime>(&v)) return p->value;
    return 0;
}

TDateTime Day(int year, int month, int day, int hour, int minute, int second) {
    return EncodeDateTime({year, month, day}, {hour, minute, second, 0});
}

void MigrationTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFile::copy(kTemplates + "/LOJA.GDB", LojaPath()));
    ASSERT_TRUE(QFile::copy(kTemplates + "/KELMOR.FDB", KelmorPath()));
    // QFile::copy keeps the template's permissions, so owner read and write are set explicitly for
    // the server to open the copies for writing.
    QFile::setPermissions(LojaPath(), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(KelmorPath(), QFile::ReadOwner | QFile::WriteOwner);
}

void MigrationTest::TearDown() {
    // app_ is not reset here, so it outlives the form that was built on it and goes only when the
    // fixture is destroyed.
    form_.reset();
    loja_.reset();
    kelmor_.reset();
}

Db& MigrationTest::Loja() {
    // The attachment opens on the first call; after DetachHelpers the next call attaches again.
    if (!loja_) loja_ = std::make_unique<Db>(LojaPath());
    return *loja_;
}

const ReportStep& StepNamed(const Report& report, const QString& name) {
    for (const ReportStep& s : report.steps)
        if (s.name == name) return s;
    // Throwing stops the test, so a missing step is never read as an empty one.
    throw Exception("the report has no step " + name);
}

bool AddsUp(const ReportStep& s) {
    // Every row that was read must fall into exactly one outcome.
    return s.read == s.migrated + s.alreadyThere + s.refused + s.failed + s.leftOut + s.notReached;
}

const ReportLoss* LossOf(const Report& report, const QString& step, const QString& key) {
    for (const ReportLoss& l : report.losses)
        if (l.step == step && l.key == key) return &l;
    return nullptr;
}

QString ReportText(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList JobReports(const QString& dir) {
    QStringList out;
    // Sorted by time and then reversed, the list runs oldest first, so last() is the newest
    // report.
    for (const QString& name :
         QDir(dir).entryList({"Importacao-*.txt"}, QDir::Files, QDir::Time | QDir::Reversed))
        out << dir + '/' + name;
    return out;
}

ShownBox Shown(const QString& text, TMsgIcon icon) {
    static const QString kReport = "Relatório: ";
    // Only a line that begins with the label counts. For "Feito.\n\nRelatório: r.txt", text is
    // "Feito." and report is "r.txt".
    const qsizetype at = text.lastIndexOf('\n' + kReport);
    if (at < 0) return {text, icon, {}};
    QString shown = text.left(at);
    if (shown.endsWith('\n')) shown.chop(1); // the blank line before it
    return {shown, icon, text.mid(at + 1 + kReport.size())};
}

void RecordingBoxes::Show(const QString& text, TMsgIcon icon) {
    log_.push_back(Shown(text, icon));
}

bool RecordingBoxes::ShowSilenceable(const QString& text, TMsgIcon icon) {
    log_.push_back(Shown(text, icon));
    log_.back().silenceable = true;
    // With no tick function, either a null pointer or an empty std::function, the answer is false.
    // Otherwise the function sees the logged box with silenceable already set.
    return tick_ && *tick_ && (*tick_)(log_.back());
}

Db& MigrationTest::Kelmor() {
    if (!kelmor_) kelmor_ = std::make_unique<Db>(KelmorPath());
    return *kelmor_;
}

void MigrationTest::DetachHelpers() {
    loja_.reset();
    kelmor_.reset();
}

Tfrm_Importacao& MigrationTest::Form() {
    if (!form_) {
        // The boxes and tick members are passed by reference, so a test may set tick after the
        // form exists and still read every box the form shows.
        app_ = std::make_unique<TApplication>(Dir() + "/Importacao",
                                              std::make_unique<RecordingBoxes>(boxes, &tick));
        form_ = std::make_unique<Tfrm_Importacao>(*app_);
        form_->show();
    }
    return *form_;
}

void MigrationTest::Press(QPushButton* button) {
    button->click();
}

void MigrationTest::CloseForm() {
    if (form_) form_->close();
}

void MigrationTest::OnlySteps(std::initializer_list<QCheckBox*> keep) {
    Tfrm_Importacao& f = Form();
    // Only these six boxes are changed; a box in keep that is not among them has no effect.
    for (QCheckBox* c : {f.chk_Funcionarios, f.cb_Cliente, f.chk_Fornecedores, f.chk_Produtos, f.chk_Vendas,
                         f.chk_ContaCorrente})
        c->setChecked(std::find(keep.begin(), keep.end(), c) != keep.end());
}

std::vector<QString> MigrationTest::Errors() const {
    std::vector<QString> out;
    for (const ShownBox& b : boxes)
        if (b.icon == TMsgIcon::Error) out.push_back(b.text);
    return out;
}

void MigrationTest::Redeclare(const QString& table, const QString& column, const QString& type) {
    Redeclare(table, {{column, type}});
}

void MigrationTest::Redeclare(const QString& table, const std::vector<std::pair<QString, QString>>& columns) {
    QFile script(":/schema/kelmor.sql");
    if (!script.open(QIODevice::ReadOnly)) throw Exception("the destination schema script is missing");
    // Only the first CREATE TABLE statement of that table is rewritten. The pattern replaces the
    // type word and any "(n)" or "(n,m)" after the column, so "SAI_CODIGO_CLIENTE INTEGER" becomes
    // "SAI_CODIGO_CLIENTE SMALLINT". The table is dropped and created again empty.
    for (QString statement : SplitScript(QString::fromUtf8(script.readAll()))) {
        if (!statement.startsWith("CREATE TABLE " + table + " (")) continue;
        for (const auto& [column, type] : columns)
            statement.replace(QRegularExpression("\\b" + column + "\\s+[A-Z]+(\\(\\d+(,\\d+)?\\))?"),
                              column + ' ' + type);
        Kelmor().Exec("DROP TABLE " + table);
        Kelmor().Exec(statement);
        return;
    }
    throw Exception("no table " + table + " in the destination schema script");
}

void SetDatabaseSetting(const QString& path, char item, const QByteArray& value) {
    QByteArray dpb;
    // The parameter block holds a version byte, the user-name item (length 6, then the name), then
    // the given item with a single length byte, so the value must stay under 256 bytes. Attaching
    // with it applies the setting, and the detach follows at once.
    dpb.append(static_cast<char>(isc_dpb_version1));
    dpb.append(static_cast<char>(isc_dpb_user_name));
    dpb.append(static_cast<char>(6));
    dpb.append("SYSDBA");
    dpb.append(item);
    dpb.append(static_cast<char>(value.size()));
    dpb.append(value);
    const QByteArray file = QFile::encodeName(path);
    ISC_STATUS_ARRAY st;
    isc_db_handle handle = 0;
    if (isc_attach_database(st, 0, file.constData(), &handle, static_cast<short>(dpb.size()),
                            dpb.constData()))
        RaiseStatus(st);
    if (isc_detach_database(st, &handle)) RaiseStatus(st);
}

void SetPageBuffers(const QString& path, int pages) {
    QByteArray value;
    // Four bytes, lowest first: 2048 pages gives 00 08 00 00.
    for (int shift = 0; shift < 32; shift += 8) // little-endian, as the client expects
        value.append(static_cast<char>((pages >> shift) & 0xff));
    SetDatabaseSetting(path, static_cast<char>(isc_dpb_set_page_buffers), value);
}

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. Only the soft limit is changed.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw Exception("the file size limit could not be set");
}

FileSizeLimit::~FileSizeLimit() {
    // The limit is restored before the handler, so no write can meet the cap while the signal is
    // no longer ignored.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}
