// What the operator is told: engine errors named by table, column or file, boxes of one kind that
// can be silenced for the rest of a job, texts stored otherwise than read named in the report, and a
// legacy file whose structure or columns the program cannot read named as the operator knows it.
#include "ClientDataSet.h"
#include "IBTable.h"
#include "NamedErrors.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QFile>

namespace {
class Mensagens : public MigrationTest {
protected:
    void TearDown() override {
        CloseForm();
        MigrationTest::TearDown();
    }
    // The job's report of the last job.
    Report LastReport() {
        const QStringList reports = JobReports(Dir());
        if (reports.isEmpty()) throw Exception("no report");
        return ReadReport(reports.back());
    }
    std::vector<ReportLoss> LinesOf(const QString& situation) {
        std::vector<ReportLoss> out;
        for (const ReportLoss& l : LastReport().losses)
            if (l.situation == situation) out.push_back(l);
        return out;
    }
    static QString AllText(const std::vector<ShownBox>& shown) {
        QStringList texts;
        for (const ShownBox& b : shown)
            texts << b.text;
        return texts.join("\n---\n");
    }
};

// Answers every box; ticks the silencing box on the boxes whose number (from 1) is listed.
class TickingBoxes : public TMessageBoxes {
public:
    TickingBoxes(std::vector<QString>& shown, std::vector<int> tickAt)
        : shown_(shown), tickAt_(std::move(tickAt)) {}
    void Show(const QString& text, TMsgIcon) override { shown_.push_back(text); }
    bool ShowSilenceable(const QString& text, TMsgIcon) override {
        shown_.push_back(text);
        return std::find(tickAt_.begin(), tickAt_.end(), static_cast<int>(shown_.size())) != tickAt_.end();
    }

private:
    std::vector<QString>& shown_;
    std::vector<int> tickAt_;
};
} // namespace

TEST(CaixasDeUmTipo, OnceTickedTheLaterBoxesOfThatKindInTheJobAreCountedNotShown) {
    // Boxes "P" (a failed product) and "I" (an item whose product is not found), in the order a
    // job shows them; the boxes ticked, by their number among the boxes shown.
    const struct {
        const char* name;
        std::vector<int> tickAt;
        std::vector<QString> shown;
        QString summary;
    } cases[] = {
        {"nothing ticked", {}, {"P1", "P2", "I1", "P3", "I2", "I3"}, {}},
        {"products silenced at the second", {2}, {"P1", "P2", "I1", "I2", "I3"}, "  P: 1"},
        {"both silenced", {1, 2}, {"P1", "I1"}, "  P: 2\n  I: 2"},
        {"ticked on the last of its kind", {6}, {"P1", "P2", "I1", "P3", "I2", "I3"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<QString> shown;
        TApplication app("/tmp/Importacao", std::make_unique<TickingBoxes>(shown, c.tickAt));
        for (int job = 0; job < 2; ++job) {
            shown.clear();
            app.BeginJob();
            for (const char* box : {"P1", "P2", "I1", "P3", "I2", "I3"})
                app.ShowOfKind(QString(box[0]), box);
            EXPECT_EQ(shown, c.shown) << c.name << ", job " << job;
            const QString summary = app.SilencedSummary();
            EXPECT_EQ(summary.section('\n', 1), c.summary) << c.name;
            EXPECT_EQ(summary.isEmpty(), c.summary.isEmpty()) << c.name;
            // A box that is no kind's is always shown.
            app.ShowMessage("fim");
            EXPECT_EQ(shown.back(), "fim") << c.name;
        }
    }
}

TEST_F(Mensagens, AFailedProductBoxSilencedForTheJobLeavesItsRowsInTheReport) {
    // Brands of three characters: every product's brand (its collection, "BASICA") is too long
    // for the column and fails its product; the box says which table and column.
    Redeclare("SCA_MARCA", "MAR_DESCRICAO", "VARCHAR(3)");
    Loja().Exec("INSERT INTO LJ_GRUPO VALUES ('1', '01', 'GERAL')");
    Loja().Exec("INSERT INTO LJ_SUBGR VALUES ('1', '01', 'DIVERSOS')");
    Loja().Exec("INSERT INTO LJ_UNID VALUES ('UN', '01', 'UNIDADE')");
    Loja().Exec("INSERT INTO LJ_COLEC VALUES ('1', '01', 'BASICA')");
    for (const char* codigo : {"P1", "P2", "P3", "P4"})
        Loja().Exec("INSERT INTO LJ_ITENS (ITE_CODIGO, ITE_CODIGO_ESTAB, ITE_CODIGO_FORNE, ITE_CODIGO_GRUPO, "
                    "ITE_CODIGO_SUBGRUPO, ITE_CODIGO_COLECAO, ITE_CODIGO_UNIDADE, ITE_DESCRICAO) "
                    "VALUES (?, '01', '0', '1', '1', '1', 'UN', 'PRODUTO')",
                    {QString(codigo)});
    DetachHelpers();
    tick = [](const ShownBox& b) { return b.text.startsWith("Falha ao incluir produto P2"); };
    OnlySteps({Form().chk_Produtos});
    Run();
    std::vector<ShownBox> produtos;
    for (const ShownBox& b : boxes)
        if (b.text.startsWith("Falha ao incluir produto")) produtos.push_back(b);
    ASSERT_EQ(produtos.size(), 2u) << AllText(boxes).toStdString();
    EXPECT_TRUE(produtos[0].silenceable);
    EXPECT_TRUE(produtos[0].text.contains("Tabela SCA_MARCA, coluna MAR_DESCRICAO: o texto 'BASICA'"))
        << produtos[0].text.toStdString();
    ASSERT_EQ(app_->SilencedKinds().size(), 1u);
    EXPECT_EQ(app_->SilencedKinds()[0].kind, "Falha ao incluir produto");
    EXPECT_EQ(app_->SilencedKinds()[0].notShown, 2);
    EXPECT_TRUE(app_->SilencedSummary().contains("Falha ao incluir produto: 2"));
    // Every product failed and is named, the silenced ones too.
    const Report report = LastReport();
    EXPECT_EQ(StepNamed(report, "Produtos").failed, 4);
    const std::vector<ReportLoss> falhas = LinesOf("com falha");
    ASSERT_EQ(falhas.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(falhas[i].key.endsWith(QString("P%1").arg(i + 1))) << falhas[i].key.toStdString();

    // The next job shows them again.
    tick = nullptr;
    boxes.clear();
    app_->BeginJob();
    Run();
    int shown = 0;
    for (const ShownBox& b : boxes)
        shown += b.text.startsWith("Falha ao incluir produto");
    EXPECT_EQ(shown, 4);
    EXPECT_TRUE(app_->SilencedSummary().isEmpty());
}

TEST_F(Mensagens, EngineErrorsThatNameNoColumnAreNamedByTableAndColumnOrFile) {
    Kelmor().Exec("CREATE TABLE T_NOMES (ID INTEGER NOT NULL PRIMARY KEY, CURTO VARCHAR(3), "
                  "SIMPLES VARCHAR(10) CHARACTER SET ASCII, DOBRO COMPUTED BY (ID * 2))");
    DetachHelpers();
    static constexpr TFieldDef kFields[] = {
        {.name = "ID", .type = TFieldType::ftInteger, .required = true},
        {.name = "CURTO", .type = TFieldType::ftString, .size = 20},
        {.name = "SIMPLES", .type = TFieldType::ftString, .size = 20},
        {.name = "DOBRO", .type = TFieldType::ftInteger},
    };
    const TClientDataSetDef conjunto{"CDS_NOMES", "SELECT * FROM T_NOMES WHERE ID = 0", "T_NOMES", "ID",
                                     kFields};
    const TTableDef tabela{"TBL_NOMES", "T_NOMES", "ID", kFields};
    TIBDatabase db("DB_TESTE");
    TIBTransaction tr("TR_TESTE", db);
    db.DatabaseName = KelmorPath();
    db.Params = {"user_name=SYSDBA", "password=plumtorch", "lc_ctype=WIN1252"};
    db.SetDefaultTransaction(&tr);
    TRefusals refusals;
    TClientDataSet cds(conjunto, db, tr, &refusals);
    TIBTable tbl(tabela, db, tr);
    tbl.Open();
    const struct {
        const char* name;
        const char* field;
        TValue value;
        QString named; // what the message must say besides the engine's own words
    } cases[] = {
        {"too long", "CURTO", QString("ABCDEF"),
         "Tabela T_NOMES, coluna CURTO: o texto 'ABCDEF' (6 caracteres) não cabe na coluna."},
        {"untransliterable", "SIMPLES", QString::fromUtf8("AÇÃO"),
         QString::fromUtf8(
             "Tabela T_NOMES, coluna SIMPLES: o caractere 'Ç' (U+00C7) do texto 'AÇÃO' não existe")},
        {"computed", "DOBRO", int64_t{4},
         "Tabela T_NOMES, coluna DOBRO: a coluna é calculada (COMPUTED BY) e não pode ser gravada."},
    };
    int id = 0;
    for (const auto& c : cases) {
        // Through a client dataset: refused (or, for a statement that cannot be prepared, raised).
        refusals.Clear();
        cds.Open();
        cds.Insert();
        cds.FieldByName("ID").SetAsInteger(++id);
        cds.FieldByName(c.field).SetValue(c.value);
        cds.Post();
        QString message;
        try {
            if (cds.ApplyUpdates(0) == 1) message = refusals.LastMessage();
        } catch (const EIBError& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(c.named)) << c.name << ": " << message.toStdString();
        EXPECT_FALSE(message.contains("CDS_")) << c.name;
        // Through a table component: raised at the post.
        message.clear();
        try {
            tbl.Open();
            tbl.Insert();
            tbl.FieldByName("ID").SetAsInteger(++id);
            tbl.FieldByName(c.field).SetValue(c.value);
            tbl.Post();
        } catch (const EIBError& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(c.named)) << c.name << ": " << message.toStdString();
    }
    tr.Commit();
    db.Close();

    // A destination marked read-only names its file and what to do.
    {
        FbAttachment set;
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(6)).append("SYSDBA");
        dpb.append(char(isc_dpb_set_db_readonly)).append(char(1)).append(char(1));
        ISC_STATUS_ARRAY st;
        isc_db_handle h = 0;
        const QByteArray file = QFile::encodeName(KelmorPath());
        isc_attach_database(st, 0, file.constData(), &h, static_cast<short>(dpb.size()), dpb.constData());
        ASSERT_NO_THROW(CheckStatus(st));
        isc_detach_database(st, &h);
    }
    QString message;
    try {
        tbl.Open();
        tbl.Insert();
        tbl.FieldByName("ID").SetAsInteger(++id);
        tbl.Post();
    } catch (const EIBError& e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains("O arquivo KELMOR.FDB está marcado como somente leitura"))
        << message.toStdString();
}

TEST_F(Mensagens, AFileOfAnotherOnDiskStructureIsNamedWithTheStructureAndWhatToDo) {
    DetachHelpers();
    const struct {
        int major, minor;
        QString says;
    } cases[] = {
        {11, 2, "tem a estrutura em disco ODS 11.2, de Firebird 2.5"},
        {13, 0, "tem a estrutura em disco ODS 13.0, de Firebird 4"},
        {13, 1, "tem a estrutura em disco ODS 13.1, de Firebird 5"},
    };
    for (const auto& c : cases) {
        const QString path = Dir() + QString("/ODS%1%2.FDB").arg(c.major).arg(c.minor);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(KelmorPath(), path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(18);
        file.write(QByteArray(1, char(c.major)) + QByteArray(1, char(0x80)));
        file.seek(64);
        file.write(QByteArray(1, char(c.minor)) + QByteArray(1, char(0)));
        file.close();
        TIBDatabase db("DB_TESTE");
        db.DatabaseName = path;
        db.Params = {"user_name=SYSDBA", "password=plumtorch", "lc_ctype=WIN1252"};
        QString message;
        try {
            db.Open();
        } catch (const EIBError& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains("O arquivo " + path + ' ' + c.says)) << message.toStdString();
        EXPECT_TRUE(message.contains("ODS 12")) << message.toStdString();
    }
}

TEST_F(Mensagens, AMissingLegacyColumnOrTableIsNamedByTableAndFileNeverByTheProgramsSet) {
    const struct {
        const char* drop;
        QCheckBox* Tfrm_Importacao::*step;
        QString named;
    } cases[] = {
        // The customers' statement selects every column: the set misses one of its fields.
        {"ALTER TABLE LJ_CLIEN DROP CLI_FONE2", &Tfrm_Importacao::cb_Cliente,
         "A coluna CLI_FONE2 não existe na tabela LJ_CLIEN do arquivo LOJA.GDB."},
        // The sales' statement names its columns: the engine refuses to prepare it.
        {"ALTER TABLE LJ_VENDA DROP VEN_TIPO_EMISSAO", &Tfrm_Importacao::chk_Vendas,
         "A coluna VEN_TIPO_EMISSAO não existe na tabela LJ_VENDA do arquivo LOJA.GDB."},
        {"DROP TABLE LJ_FUNC", &Tfrm_Importacao::chk_Funcionarios,
         "A tabela LJ_FUNC não existe no arquivo LOJA.GDB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drop);
        CloseForm();
        form_.reset();
        DetachHelpers();
        QFile::remove(LojaPath());
        ASSERT_TRUE(QFile::copy(QString(TEMPLATE_DIR) + "/LOJA.GDB", LojaPath()));
        QFile::setPermissions(LojaPath(), QFile::ReadOwner | QFile::WriteOwner);
        Loja().Exec(c.drop);
        DetachHelpers();
        boxes.clear();
        OnlySteps({Form().*c.step});
        // What the step says when it meets the lack itself: the check that stops the job first
        // names it as well, and is left out here.
        Form().Tarefa.OnVerificar = nullptr;
        Run();
        const QString shown = AllText(boxes);
        EXPECT_TRUE(shown.contains(c.named)) << shown.toStdString();
        EXPECT_FALSE(shown.contains("CDS_") || shown.contains("TBL_") || shown.contains("Q_ORIGEM"))
            << shown.toStdString();
    }
}

TEST_F(Mensagens, TextsCutToTheirFieldOrWithCharactersTheConnectionCannotCarryAreNamedAndTheRowsMigrate) {
    // A legacy file whose texts are UTF8: a customer name with a character outside Windows-1252.
    DetachHelpers();
    CreateDatabase(LojaPath(), ":/schema/loja.sql", {.charset = "UTF8"});
    {
        FbAttachment loja;
        loja.Attach(LojaPath(), "SYSDBA", "masterkey", "UTF8");
        FbTransaction tr;
        tr.Start(loja);
        // An address number of eleven digits: the links' number field holds nine. An e-mail of 60
        // characters: the contact routine cuts it to 50 itself.
        for (const auto& [codigo, nome, endereco, email] :
             {std::tuple{"00001", QString::fromUtf8("JOSÉ ŐRSÉG"), "RUA DAS FLORES, 12345678901", QString()},
              std::tuple{"00002", QString("MARIA"), "RUA DAS FLORES, 12", QString(60, 'M')}}) {
            FbStatement st(loja, tr,
                           "INSERT INTO LJ_CLIEN (CLI_CODIGO, CLI_DESCRICAO, CLI_ENDERECO, CLI_EMAIL) "
                           "VALUES (?, ?, ?, ?)");
            const std::vector<TValue> params{QString(codigo), nome, QString(endereco), email};
            st.Execute(tr, params);
        }
        // Two products of a collection of 35 characters: the brand it becomes holds 30. The first
        // stores the brand cut, the second finds it by its text cut the same way.
        for (const char* sql :
             {"INSERT INTO LJ_GRUPO VALUES ('1', '01', 'GERAL')",
              "INSERT INTO LJ_SUBGR VALUES ('1', '01', 'DIVERSOS')",
              "INSERT INTO LJ_UNID VALUES ('UN', '01', 'UNIDADE')",
              "INSERT INTO LJ_COLEC VALUES ('1', '01', 'COLECAO DE OUTONO INVERNO DOIS MIL')"})
            FbStatement(loja, tr, sql).Execute(tr, {});
        for (const char* codigo : {"P1", "P2"}) {
            FbStatement st(
                loja, tr,
                "INSERT INTO LJ_ITENS (ITE_CODIGO, ITE_CODIGO_ESTAB, ITE_CODIGO_FORNE, ITE_CODIGO_GRUPO, "
                "ITE_CODIGO_SUBGRUPO, ITE_CODIGO_COLECAO, ITE_CODIGO_UNIDADE, ITE_DESCRICAO) "
                "VALUES (?, '01', '0', '1', '1', '1', 'UN', 'PRODUTO')");
            const TValue codigoValue{QString(codigo)};
            st.Execute(tr, std::span(&codigoValue, 1));
        }
        tr.Commit();
    }
    OnlySteps({Form().cb_Cliente, Form().chk_Produtos});
    Run();
    EXPECT_TRUE(Errors().empty()) << AllText(boxes).toStdString();
    EXPECT_EQ(Kelmor().Lines("SELECT CLI_CODIGO, CLI_NOME FROM SCA_CLIENTE ORDER BY CLI_CODIGO"),
              QStringList({QString::fromUtf8("1|JOSÉ ?RSÉG"), "2|MARIA"}));
    const Report report = LastReport();
    const ReportStep& clientes = StepNamed(report, "Clientes");
    EXPECT_EQ(clientes.migrated, 2);
    EXPECT_TRUE(AddsUp(clientes));
    const std::vector<ReportLoss> trocados = LinesOf("caractere trocado");
    ASSERT_EQ(trocados.size(), 1u);
    EXPECT_EQ(trocados[0].step, "Clientes");
    EXPECT_EQ(trocados[0].key, "00001");
    EXPECT_TRUE(trocados[0].reason.startsWith(QString::fromUtf8("LJ_CLIEN.CLI_DESCRICAO: 'Ő' (U+0150)")))
        << trocados[0].reason.toStdString();
    // The number is cut for each of the customer's two address links; the row still migrated.
    std::vector<ReportLoss> cortados = LinesOf("texto cortado");
    ASSERT_EQ(cortados.size(), 5u);
    EXPECT_EQ(cortados[2].key, "00002");
    EXPECT_EQ(cortados[2].reason, "SCA_CONTATOCLIENTE.CCI_NOME (50 caracteres): '" + QString(60, 'M') +
                                      "' gravado como '" + QString(50, 'M') + "'");
    for (int i = 0; i < 2; ++i) {
        const ReportLoss& l = cortados[static_cast<size_t>(3 + i)];
        EXPECT_EQ(l.step, "Produtos");
        EXPECT_TRUE(l.key.endsWith(QString("P%1").arg(i + 1))) << l.key.toStdString();
        EXPECT_EQ(l.reason, "SCA_MARCA.MAR_DESCRICAO (30 caracteres): 'COLECAO DE OUTONO INVERNO DOIS MIL' "
                            "gravado como 'COLECAO DE OUTONO INVERNO DOIS'");
    }
    EXPECT_EQ(StepNamed(report, "Produtos").migrated, 2);
    cortados.resize(2);
    for (const ReportLoss& l : cortados) {
        EXPECT_EQ(l.step, "Clientes");
        EXPECT_EQ(l.key, "00001");
        EXPECT_EQ(l.destinationTable, "SCA_ENDERECOCLIENTE");
        EXPECT_EQ(l.reason,
                  "SCA_ENDERECOCLIENTE.ECL_NUMERO (9 caracteres): '12345678901' gravado como '123456789'");
    }
}
