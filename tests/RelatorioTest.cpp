// The job's report on real databases: a small store with one row of each kind of loss, a run that an
// error ends in the products, and a report that cannot be written.
#include "TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <map>

namespace {

// Fixture for the job report tests; its helpers insert legacy rows into LOJA whose fixed codes
// (establishment '01', group, subgroup and collection '1', unit 'UN') line up with one another.
class Relatorio : public MigrationTest {
protected:
    void TearDown() override {
        // Closes the form, which commits what a run wrote, before the base fixture tears down.
        CloseForm();
        MigrationTest::TearDown();
    }
    QStringList Reports() const { return JobReports(Dir()); }
    // Inserts the group, subgroup, unit and collection rows that Produto refers to by '1' and
    // 'UN'; call it before any Produto.
    void Classificacao() {
        Loja().Exec("INSERT INTO LJ_GRUPO VALUES ('1', '01', 'GERAL')");
        Loja().Exec("INSERT INTO LJ_SUBGR VALUES ('1', '01', 'DIVERSOS')");
        Loja().Exec("INSERT INTO LJ_UNID VALUES ('UN', '01', 'UNIDADE')");
        Loja().Exec("INSERT INTO LJ_COLEC VALUES ('1', '01', 'BASICA')");
    }
    // The generic code is the third bound value, so a test picks it freely, such as -1234567890 to
    // make the product fail.
    void Produto(const QString& codigo, const QString& fornecedor, const TValue& generico) {
        Loja().Exec(
            "INSERT INTO LJ_ITENS (ITE_CODIGO, ITE_CODIGO_ESTAB, ITE_CODIGO_FORNE, ITE_CODIGO_GRUPO, "
            "ITE_CODIGO_SUBGRUPO, ITE_CODIGO_COLECAO, ITE_CODIGO_UNIDADE, ITE_DESCRICAO, ITE_CODIGO_GEN) "
            "VALUES (?, '01', ?, '1', '1', '1', 'UN', 'PRODUTO', ?)",
            {codigo, fornecedor, generico});
    }
    void Fornecedor(const QString& codigo, const QString& nome) {
        Loja().Exec("INSERT INTO LJ_FORNE (FOR_CODIGO, FOR_DESCRICAO, FOR_ENDERECO, FOR_CIDADE, FOR_BAIRRO, "
                    "FOR_CEP, FOR_ESTADO, FOR_INSCR_ESTADUAL, FOR_DATA_INCLUSAO) "
                    "VALUES (?, ?, 'RUA A, 1', 'CIDADE', 'BAIRRO', '30000000', 'MG', '1', ?)",
                    {codigo, nome, Day(2010, 1, 1)});
    }
    // Every sale is issued on 2014-01-02 with the same time value; only its number and customer
    // vary.
    void Venda(const QString& numero, const QString& cliente) {
        Loja().Exec("INSERT INTO LJ_VENDA (VEN_CODIGO, VEN_CODIGO_ESTAB, VEN_CODIGO_CLIEN, VEN_DATA_EMISSAO, "
                    "VEN_HORA_EMISSAO, VEN_NAT_OP, VEN_FORMA_PG_ENTRADA) VALUES (?, '01', ?, ?, ?, 1, 1)",
                    {numero, cliente, Day(2014, 1, 2), Day(1899, 12, 30, 9)});
    }
    // Quantity 1 at 10 each; the sale need not exist, which lets a test write items of absent
    // sales.
    void Item(const QString& venda, const QString& codigo, const QString& fornecedor) {
        Loja().Exec("INSERT INTO LJ_ITVEN (ITV_CODIGO_VENDA, ITV_CODIGO, ITV_CODIGO_FORNE, ITV_CODIGO_ESTAB, "
                    "ITV_QUANTIDADE, ITV_VALOR_TOTAL, ITV_VALOR_UNITARIO, ITV_DATA_VENDA, ITV_HORA_VENDA) "
                    "VALUES (?, ?, ?, '01', 1, 10, 10, ?, ?)",
                    {venda, codigo, fornecedor, Day(2014, 1, 2), Day(1899, 12, 30, 9)});
    }
};

// Builds one row of each kind of loss, runs five steps and then the bar-code command, and checks
// every count and loss line of both reports.
TEST_F(Relatorio, EveryRowThatDidNotArriveIsNamedByItsLegacyKeyAndEveryStepAddsUp) {
    // Customer 00002 is refused, so its sale, its items and its open entry go too; customer 00003
    // has a blank name.
    Kelmor().Exec("ALTER TABLE SCA_CLIENTE ADD CONSTRAINT CK_SEM_BRUNO CHECK (CLI_NOME <> 'BRUNO')");
    Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", QString("00001")}, {"CLI_DESCRICAO", QString("ANA")}});
    Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", QString("00002")}, {"CLI_DESCRICAO", QString("BRUNO")}});
    Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", QString("00003")}, {"CLI_DESCRICAO", QString("  ")}});
    Fornecedor("0001", "ACME");
    Fornecedor("0002", " ");
    // The destination refuses every supplier link of supplier 1.
    Kelmor().Exec("ALTER TABLE SCA_ITEMFORNECEDOR ADD CONSTRAINT CK_SEM_FORNECEDOR_1 "
                  "CHECK (IFO_CODIGO_FORNECEDOR <> 1)");
    Classificacao();
    Produto("P1", "0001", int64_t{1});
    Produto("P2", "0001", int64_t{-1234567890}); // its code does not fit: the product fails
    Venda("000001", "00001");
    Venda("000002", "00002");
    Item("000001", "P1", "0001");
    Item("000001", "P2", "0001"); // the product failed: not found
    Item("000002", "P1", "0001"); // its sale was left out
    Item("000003", "P1", "0001"); // no such sale at all
    Loja().Exec(
        "INSERT INTO LJ_LANCA (LAN_CODIGO, LAN_CODIGO_ESTAB, LAN_CODIGO_CLIEN, LAN_CODIGO_VENDA, "
        "LAN_DATA_VENCTO, LAN_DATA_EMISSAO, LAN_PARCELA, LAN_VALOR_LANC, LAN_VALOR_PAGO, LAN_TIPO_DEBITO) "
        "VALUES ('000077', '01', '00002', '000002', ?, ?, '1', 10, 0, 1)",
        {Day(2014, 2, 2), Day(2014, 1, 2)});
    Loja().Exec("INSERT INTO LJ_BARRA (BAR_CODIGO, BAR_CODIGO_ITEM, BAR_CODIGO_FORNE, BAR_CODIGO_ESTAB) "
                "VALUES ('1234567', 'P1', '0001', '01')");
    Loja().Exec("INSERT INTO LJ_BARRA (BAR_CODIGO, BAR_CODIGO_ITEM, BAR_CODIGO_FORNE, BAR_CODIGO_ESTAB) "
                "VALUES ('7890000000002', 'P2', '0001', '01')");

    // Customers run in the same job, so sale 000002 and entry 000077 are left out because their
    // customer was refused in this task.
    OnlySteps({Form().cb_Cliente, Form().chk_Fornecedores, Form().chk_Produtos, Form().chk_Vendas,
               Form().chk_ContaCorrente});
    Run();
    // The bar-code command writes a second report of its own after the run's.
    Press(Form().btn_CodigoBarra);
    const QStringList reports = Reports();
    // Expects the run's report first and the bar-code report second, as both indexes below assume.
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[0].endsWith("-importacao.txt")) << reports[0].toStdString();
    EXPECT_TRUE(reports[1].endsWith("-codigos-de-barras.txt")) << reports[1].toStdString();
    // The closing box of refusals names the run's report.
    ASSERT_FALSE(boxes.empty());
    // The last box names the run's report, not the bar-code one.
    EXPECT_EQ(QFileInfo(boxes.back().report).fileName(), QFileInfo(reports[0]).fileName());

    const Report run = ReadReport(reports[0]), codes = ReadReport(reports[1]);
    const QString runText = ReportText(reports[0]), codesText = ReportText(reports[1]);
    EXPECT_EQ(run.end, QStringList{"concluída"});
    EXPECT_TRUE(
        runText.contains("etapas marcadas: Clientes, Fornecedores, Produtos, Vendas, Conta Corrente"));
    // step: na tabela, lidas, migradas, recusadas, com falha, deixadas de fora, não alcançadas
    using Counts = std::vector<int64_t>;
    auto countsOf = [](const ReportStep& s) {
        return Counts{s.inTable, s.read, s.migrated, s.refused, s.failed, s.leftOut, s.notReached};
    };
    // Vendas (itens) traced: of four items, 000001/P1 migrates, 000001/P2 fails because P2 never
    // arrived, and 000002/P1 and 000003/P1 are left out, giving 4, 4, 1, 0, 1, 2, 0; Produtos
    // counts P1 as migrated even though its supplier link is refused.
    const std::map<QString, Counts> counts{
        {"Clientes", {3, 3, 1, 1, 0, 1, 0}},       {"Fornecedores", {2, 2, 1, 0, 0, 1, 0}},
        {"Produtos", {2, 2, 1, 0, 1, 0, 0}},       {"Vendas", {2, 2, 1, 0, 0, 1, 0}},
        {"Vendas (itens)", {4, 4, 1, 0, 1, 2, 0}}, {"Conta Corrente", {1, 1, 0, 0, 0, 1, 0}},
    };
    ASSERT_EQ(run.steps.size(), counts.size()) << runText.toStdString();
    for (const auto& [step, expected] : counts) {
        const ReportStep& line = StepNamed(run, step);
        EXPECT_TRUE(AddsUp(line)) << step.toStdString();
        EXPECT_EQ(countsOf(line), expected) << step.toStdString();
    }
    ASSERT_EQ(codes.steps.size(), 1u);
    EXPECT_TRUE(AddsUp(codes.steps[0]));
    // Both bar codes are left out: 1234567 is under 8 characters, and 7890000000002 points at P2,
    // which failed.
    EXPECT_EQ(countsOf(codes.steps[0]), Counts({2, 2, 0, 0, 0, 2, 0}));

    struct Expected {
        const Report& report;
        QString step, key, situation, table, reason; // the reason as it starts
    };
    const Expected losses[] = {
        {run, "Clientes", "00002", "recusada", "SCA_CLIENTE",
         "Operation violates CHECK constraint CK_SEM_BRUNO"},
        {run, "Clientes", "00003", "deixada de fora", "SCA_CLIENTE", "nome em branco"},
        {run, "Fornecedores", "0002", "deixada de fora", "SCA_FORNECEDOR", "nome em branco"},
        {run, "Produtos", "estabelecimento 01, fornecedor 0001, item P1", "recusada", "SCA_ITEMFORNECEDOR",
         "Operation violates CHECK constraint CK_SEM_FORNECEDOR_1"},
        {run, "Produtos", "estabelecimento 01, fornecedor 0001, item P2", "com falha", "SCA_ITEM",
         "'-1234567890' does not fit column ITE_CODIGO_ALTERNATIVO"},
        {run, "Vendas", "000002 (estabelecimento 01)", "deixada de fora", "SCA_SAIDA",
         "cliente 00002 não foi migrado nesta tarefa (recusado"},
        {run, "Vendas (itens)", "venda 000001, item P2 (fornecedor 0001, estabelecimento 01)", "com falha",
         "SCA_ITEMSAIDA", "produto não encontrado no destino"},
        {run, "Vendas (itens)", "venda 000002, item P1 (fornecedor 0001, estabelecimento 01)",
         "deixada de fora", "SCA_ITEMSAIDA",
         "venda 000002 (estabelecimento 01) deixada de fora: cliente 00002"},
        {run, "Vendas (itens)", "venda 000003, item P1 (fornecedor 0001, estabelecimento 01)",
         "deixada de fora", "SCA_ITEMSAIDA", "venda 000003 não está no destino"},
        {run, "Conta Corrente", "000077 (cliente 00002, estabelecimento 01)", "deixada de fora",
         "SCA_CONTAARECEBER", "cliente 00002 não foi migrado nesta tarefa (recusado"},
        {codes, "Importar somente Código de Barras", "1234567", "deixada de fora", "SCA_CODIGOBARRAS",
         "código de barras com menos de 8 caracteres"},
        {codes, "Importar somente Código de Barras", "7890000000002", "deixada de fora", "SCA_CODIGOBARRAS",
         "produto de código"},
    };
    for (const Expected& e : losses) {
        // LossOf gives null when no line matches both the step and the key; the assertion then
        // prints both reports.
        const ReportLoss* line = LossOf(e.report, e.step, e.key);
        ASSERT_TRUE(line) << e.key.toStdString() << " is missing from\n"
                          << (runText + codesText).toStdString();
        EXPECT_EQ(line->situation, e.situation) << e.key.toStdString();
        EXPECT_EQ(line->destinationTable, e.table) << e.key.toStdString();
        // Only the reason's start is compared, so longer reasons still match.
        EXPECT_TRUE(line->reason.startsWith(e.reason)) << line->reason.toStdString();
    }
    // Together with the loop above, this shows that the twelve listed losses account for every
    // loss line in the two reports.
    EXPECT_EQ(run.losses.size() + codes.losses.size(), std::size(losses)) << runText.toStdString();
}

// The generator stands at 2147483646, so P0's company row takes 2147483647, the largest signed
// 32-bit value, and P1's would take 2147483648, the value the error names.
TEST_F(Relatorio, AnErrorInTheProductsNamesTheProductUnderWayAndTheRowsItLeft) {
    Classificacao();
    Produto("P0", "0", int64_t{2});
    Produto("P1", "0", int64_t{1});
    // The second company row's key is beyond 32 bits: the run ends after its item was written.
    Kelmor().Exec("SET GENERATOR GEN_IEM_PK_ITEMEMPRESA TO 2147483646");
    OnlySteps({Form().chk_Produtos});
    Run();
    // One error, one report file, and the first box names that file.
    ASSERT_EQ(Errors().size(), 1u);
    ASSERT_EQ(Reports().size(), 1);
    EXPECT_EQ(QFileInfo(boxes[0].report).fileName(), QFileInfo(Reports()[0]).fileName());
    const Report report = ReadReport(Reports()[0]);
    EXPECT_TRUE(AddsUp(StepNamed(report, "Produtos")));
    // The product the error ended failed: never counted as not reached, and its line says what it left.
    EXPECT_EQ(StepNamed(report, "Produtos").migrated, 1);
    EXPECT_EQ(StepNamed(report, "Produtos").failed, 1);
    EXPECT_EQ(StepNamed(report, "Produtos").notReached, 0);
    EXPECT_EQ(StepNamed(report, "Produtos").state, "interrompida");
    CloseForm(); // commits what the failed run wrote
    // P1's generic code 1 is stored as alternative code '0000000001', so this finds the SCA_ITEM
    // key that the failed product left behind.
    const QString item =
        Kelmor()
            .Lines("SELECT ITE_PK_ITEM FROM SCA_ITEM WHERE ITE_CODIGO_ALTERNATIVO = '0000000001'")
            .value(0);
    // An empty key would mean nothing of P1 stayed written, and the checks of its reason would not
    // hold.
    ASSERT_FALSE(item.isEmpty());
    const ReportLoss* line = LossOf(report, "Produtos", "estabelecimento 01, fornecedor 0, item P1");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->situation, "com falha");
    EXPECT_TRUE(line->reason.startsWith("erro: O gerador GEN_IEM_PK_ITEMEMPRESA"))
        << line->reason.toStdString();
    EXPECT_TRUE(line->reason.endsWith("(ficou gravado: SCA_ITEM " + item + ")"))
        << line->reason.toStdString();
    // The end block lists, in order, the outcome, the error, the step, the source row under way
    // and what of it stays written.
    EXPECT_EQ(report.end.join('\n'),
              "interrompida por erro\n"
              "erro: O gerador GEN_IEM_PK_ITEMEMPRESA deu o valor 2147483648, que não cabe nos 32 "
              "bits da chave\n"
              "etapa: Produtos\n"
              "linha de origem em curso: LJ_ITENS estabelecimento 01, fornecedor 0, item P1\n"
              "já gravado no destino para ela (remover ou completar à mão): SCA_ITEM " +
                  item);
}

// Each case swaps the report's disk for a callback that decides how many of the requested bytes
// are written, then checks that the job ends with one box and a report that still parses.
TEST_F(Relatorio, AFullDiskEndsTheJobWithABoxAndLeavesTheReportReadable) {
    // Customer 00001 is left out (a line waits for the first commit point); 1,200 items of sales
    // that are not there make more lines between two commit points than are kept in memory.
    Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", QString("00001")}, {"CLI_DESCRICAO", QString(" ")}});
    Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", QString("00002")}, {"CLI_DESCRICAO", QString("ANA")}});
    Classificacao();
    Produto("P1", "0001", int64_t{1});
    Venda("000001", "00002");
    // Sales 100000 to 101199 are not in the source, so each of these items becomes a left-out
    // line.
    for (int i = 0; i < 1200; ++i)
        Item(QString::number(100000 + i), "P1", "0001");
    Loja().Exec("INSERT INTO LJ_BARRA (BAR_CODIGO, BAR_CODIGO_ITEM, BAR_CODIGO_FORNE, BAR_CODIGO_ESTAB) "
                "VALUES ('1234567', 'P1', '0001', '01')");
    // A product without a description (its line waits), then one whose new group commits inside
    // the product's own guard, which must not take the report's failure for the product's.
    Loja().Exec("INSERT INTO LJ_ITENS (ITE_CODIGO, ITE_CODIGO_ESTAB, ITE_CODIGO_FORNE, ITE_CODIGO_GRUPO, "
                "ITE_CODIGO_SUBGRUPO, ITE_CODIGO_COLECAO, ITE_CODIGO_UNIDADE, ITE_DESCRICAO, ITE_CODIGO_GEN) "
                "VALUES ('P0', '01', '0001', '1', '1', '1', 'UN', ' ', 0)");

    // What each disk takes of the new bytes written into `arquivo`, `antes` bytes written before.
    using Disco = std::function<qint64(const QString& arquivo, qint64 antes, qint64 novos)>;
    const struct {
        const char* what;
        QCheckBox* Tfrm_Importacao::*etapa; // the step run, or none for the bar-code command
        Disco disco;
        QString fim; // how the report ends, as it starts
    } cases[] = {
        {"full once the report is created: the first commit point's lines", &Tfrm_Importacao::cb_Cliente,
         [](const QString&, qint64 antes, qint64 novos) { return antes == 0 ? novos : 0; },
         "interrompida por erro"},
        {"full within the lines of the sale items", &Tfrm_Importacao::chk_Vendas,
         [](const QString& arquivo, qint64 antes, qint64 novos) {
             // Only .txt bytes count, up to 40000 in all: with 39900 already written, a 500-byte
             // write keeps 100, and every later write keeps none.
             return arquivo.endsWith(".txt") ? std::clamp<qint64>(40000 - antes, 0, novos) : 0;
         },
         "interrompida por erro"},
        {"full once the report is created: within a product's guard", &Tfrm_Importacao::chk_Produtos,
         [](const QString&, qint64 antes, qint64 novos) { return antes == 0 ? novos : 0; },
         "interrompida por erro"},
        {"full at the command's final save only", nullptr,
         [](const QString& arquivo, qint64, qint64 novos) { return arquivo.endsWith(".txt") ? novos : 0; },
         "concluída"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reports of earlier cases are deleted, so Reports() holds only this case's file.
        for (const QString& old : Reports())
            QFile::remove(old);
        // Boxes of earlier cases are dropped, so the counts below see only this case.
        boxes.clear();
        // Accepted bytes add up across every file of this case; the callback reads and updates the
        // count through its reference capture.
        qint64 escritos = 0;
        // The hook receives each write's file and size and returns how many bytes it keeps.
        Form().Tarefa.Relatorio.DiscoDeTeste = [&](const QString& arquivo, qint64 novos) {
            const qint64 aceitos = c.disco(arquivo, escritos, novos);
            escritos += aceitos;
            return aceitos;
        };
        // A null step runs the bar-code command alone; that case accepts every .txt byte and none
        // of any other file, so its report still ends concluída.
        if (!c.etapa) {
            Press(Form().btn_CodigoBarra);
        } else {
            // The customers with the sales, so that the sales find their customer.
            OnlySteps({Form().*c.etapa, Form().cb_Cliente});
            Run();
        }
        // Cleared before any ASSERT can return, so no hook is left holding references to this
        // iteration's locals.
        Form().Tarefa.Relatorio.DiscoDeTeste = nullptr;
        // One box says the report could not be written, and names it.
        const std::vector<QString> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(boxes.size(), 1u) << boxes.back().text.toStdString(); // no row took it for its own
        const QStringList reports = Reports();
        ASSERT_EQ(reports.size(), 1) << reports.join(' ').toStdString(); // no file left beside it
        EXPECT_TRUE(errors[0].contains("Falha ao gravar")) << errors[0].toStdString();
        // The message names the report by its native path, so the path is converted before
        // searching.
        EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(reports[0]))) << errors[0].toStdString();
        // The report is still read: its counts, every step's line adding up, whole lines, an end.
        const QString text = ReportText(reports[0]);
        EXPECT_TRUE(text.endsWith('\n'));
        Report report;
        // The report must parse without throwing even though its writes were cut short.
        ASSERT_NO_THROW(report = ParseReport(text)) << text.toStdString();
        // The steps ticked: Vendas (itens) goes with Vendas.
        const size_t etapas = !c.etapa                                  ? 1u
                              : c.etapa == &Tfrm_Importacao::cb_Cliente ? 1u
                              : c.etapa == &Tfrm_Importacao::chk_Vendas ? 3u
                                                                        : 2u;
        EXPECT_EQ(report.steps.size(), etapas) << text.toStdString();
        for (const ReportStep& step : report.steps)
            EXPECT_TRUE(AddsUp(step)) << step.name.toStdString();
        EXPECT_TRUE(report.end.value(0).startsWith(c.fim)) << text.toStdString();
        // Whatever ended the job, the end block also says the report could not be finished.
        EXPECT_TRUE(report.end.join(' ').contains(QString::fromUtf8("o relatório não pôde ser concluído")))
            << text.toStdString();
        for (const ReportLoss& loss : report.losses)
            EXPECT_FALSE(loss.reason.isEmpty()) << loss.key.toStdString();
    }
}

// A dropped legacy column and a destination column turned computed are two findings; the check
// stops the job, so neither ticked step writes.
TEST_F(Relatorio, AJobTheCheckFindsWantingWritesNothingAndItsReportListsTheFindings) {
    // Two findings in two files: both in the one box and in the report, nothing written.
    Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", QString("00001")}, {"CLI_DESCRICAO", QString("ANA")}});
    Loja().Exec("ALTER TABLE LJ_CLIEN DROP CLI_FONE2");
    Kelmor().Exec("ALTER TABLE SCA_CLIENTE DROP CLI_ALTERADO");
    Kelmor().Exec("ALTER TABLE SCA_CLIENTE ADD CLI_ALTERADO COMPUTED BY ('S')");
    DetachHelpers();
    OnlySteps({Form().chk_Funcionarios, Form().cb_Cliente});
    Run();
    // Both findings go in a single error box rather than one box each.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, TMsgIcon::Error);
    for (const char* piece :
         {"LOJA.GDB, tabela LJ_CLIEN, coluna CLI_FONE2", "KELMOR.FDB, tabela SCA_CLIENTE, coluna "
                                                         "CLI_ALTERADO"})
        EXPECT_TRUE(boxes[0].text.contains(piece)) << boxes[0].text.toStdString();
    EXPECT_FALSE(boxes[0].text.contains("CDS_")) << boxes[0].text.toStdString();
    ASSERT_EQ(Reports().size(), 1);
    EXPECT_EQ(QFileInfo(boxes[0].report).fileName(), QFileInfo(Reports()[0]).fileName());
    const Report report = ReadReport(Reports()[0]);
    EXPECT_TRUE(report.end.value(0).startsWith(QString::fromUtf8("não iniciada")))
        << report.end.join('\n').toStdString();
    // A job that never started ends with three lines, and each of its two steps reads não
    // executada.
    EXPECT_EQ(report.end.size(), 3) << report.end.join('\n').toStdString();
    for (const ReportStep& step : report.steps)
        EXPECT_EQ(step.state, QString::fromUtf8("não executada")) << step.name.toStdString();
    EXPECT_EQ(report.steps.size(), 2u);
    // Button1 is enabled again, so another run can be started.
    EXPECT_TRUE(Form().Button1->isEnabled());
    CloseForm();
    // Counted after CloseForm, which commits what a run wrote, so empty tables mean nothing was
    // written at all.
    EXPECT_EQ(Kelmor().Count("SCA_FUNCIONARIO"), 0);
    EXPECT_EQ(Kelmor().Count("SCA_CLIENTE"), 0);
}

// When the report cannot be created, the job does not start: one error box, no report file and no
// customer written.
TEST_F(Relatorio, AReportThatCannotBeWrittenKeepsTheJobFromStarting) {
    Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", QString("00001")}, {"CLI_DESCRICAO", QString("ANA")}});
    OnlySteps({Form().cb_Cliente});
    {
        FileSizeLimit full(0); // a new file takes no byte, as on a full disk
        Run();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, TMsgIcon::Error);
    // The box names the path it tried in the folder, of the form Importacao-…-importacao.txt,
    // followed by the cause after ": ".
    EXPECT_TRUE(boxes[0].text.startsWith("Não foi possível criar o relatório " + Dir() + "/Importacao-"))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("-importacao.txt: ")) << boxes[0].text.toStdString();
    // No empty or partial report stays behind.
    EXPECT_TRUE(Reports().isEmpty()) << Reports().join(' ').toStdString();
    EXPECT_TRUE(Form().Button1->isEnabled());
    CloseForm();
    EXPECT_EQ(Kelmor().Count("SCA_CLIENTE"), 0);
}

} // namespace
