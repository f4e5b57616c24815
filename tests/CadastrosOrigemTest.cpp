// Employees, customers, suppliers, products and bar codes on odd legacy stores (one odd row each)
// and on a destination an earlier run wrote: nothing lost but the odd row, nothing on another
// record, every row named in the report; a second run writes only what the first left out.
#include "TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <algorithm>
#include <functional>

namespace {
// A small store that every case starts from: two employees of one name, two customers with an
// address, contacts, a complement and a reference, a supplier with a phone, two products (one with
// price, cost, stock and supplier) and their bar codes.
class Cadastros : public MigrationTest {
public:
    using MigrationTest::Loja;
    void Loja0() {
        Employee("001", "ANA");
        Employee("002", "ANA");
        Customer("00001", "MARIA");
        Customer("00002", "JOAO");
        Supplier("0007", "FORNECEDOR SETE");
        Loja().Exec("INSERT INTO LJ_GRUPO VALUES ('1', '01', 'GERAL')");
        Loja().Exec("INSERT INTO LJ_SUBGR VALUES ('1', '01', 'DIVERSOS')");
        Loja().Exec("INSERT INTO LJ_UNID VALUES ('UN', '01', 'UNIDADE')");
        Loja().Exec("INSERT INTO LJ_COLEC VALUES ('1', '01', 'BASICA')");
        Product("P1", "0007", int64_t(101), "CAMISA");
        Product("P2", "0", int64_t(102), "CALCA");
        Loja().Exec("INSERT INTO LJ_PRECO VALUES ('01', '0007', 'P1', ?, 9.9)", {Day(2020, 1, 1)});
        BarCode("7890000000101", "P1", "0007");
        BarCode("7890000000102", "P2", "0");
    }
    void Employee(const TValue& code, const QString& name) {
        Loja().Exec("INSERT INTO LJ_FUNC (FUN_CODIGO, FUN_CODIGO_ESTAB, FUN_DESCRICAO, FUN_SENHA) VALUES (?, "
                    "'01', ?, '')",
                    {code, name});
    }
    void Customer(const QString& code, const QString& name) {
        Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", code},
                                   {"CLI_DESCRICAO", name},
                                   {"CLI_ENDERECO", QString("RUA A, 10")},
                                   {"CLI_BAIRRO", QString("CENTRO")},
                                   {"CLI_CIDADE", QString("BH")},
                                   {"CLI_ESTADO", QString("MG")},
                                   {"CLI_CEP", QString("30140071")},
                                   {"CLI_FONE1", "FONE " + name},
                                   {"CLI_EMAIL", name + "@LOJA"},
                                   {"CLI_FILIACAO_PAI", QString("PAI")},
                                   {"CLI_DESCRICAO_REF1", "REF " + name}});
    }
    void Supplier(const QString& code, const QString& name) {
        Loja().Insert("LJ_FORNE", {{"FOR_CODIGO", code},
                                   {"FOR_DESCRICAO", name},
                                   {"FOR_ENDERECO", QString("RUA F, 2")},
                                   {"FOR_CIDADE", QString("BH")},
                                   {"FOR_BAIRRO", QString("CENTRO")},
                                   {"FOR_CEP", QString("30140071")},
                                   {"FOR_ESTADO", QString("MG")},
                                   {"FOR_INSCR_ESTADUAL", QString("")},
                                   {"FOR_FONE", "FONE " + code},
                                   {"FOR_DATA_INCLUSAO", Day(2012, 6, 1)}});
    }
    void Product(const QString& code, const QString& supplier, const TValue& generic, const QString& name,
                 const QString& group = "1") {
        Loja().Exec(
            "INSERT INTO LJ_ITENS (ITE_CODIGO, ITE_CODIGO_ESTAB, ITE_CODIGO_FORNE, ITE_CODIGO_GRUPO, "
            "ITE_CODIGO_SUBGRUPO, ITE_CODIGO_COLECAO, ITE_CODIGO_UNIDADE, ITE_DESCRICAO, "
            "ITE_CUSTO_LIQUIDO, ITE_SALDO_TOTAL, ITE_CODIGO_GEN) VALUES (?, '01', ?, ?, '1', '1', 'UN', "
            "?, 2.5, 3, ?)",
            {code, supplier, group, name, generic});
    }
    void BarCode(const QString& code, const QString& item, const QString& supplier) {
        Loja().Exec("INSERT INTO LJ_BARRA (BAR_CODIGO, BAR_CODIGO_ITEM, BAR_CODIGO_FORNE, BAR_CODIGO_ESTAB) "
                    "VALUES (?, ?, ?, '01')",
                    {code, item, supplier});
    }

protected:
    // The run with every box ticked, then the bar-code command; the reports of both.
    std::pair<Report, Report> RunAll() {
        const qsizetype before = JobReports(Dir()).size();
        Run();
        Press(Form().btn_CodigoBarra);
        const QStringList reports = JobReports(Dir());
        EXPECT_EQ(reports.size(), before + 2);
        return {ReadReport(reports.value(before)), ReadReport(reports.value(before + 1))};
    }
    // What the steps hold, by legacy keys and values (the keys the destination drew aside).
    QStringList Shape() {
        Db& k = Kelmor();
        QStringList out;
        out << k.Lines("SELECT FUN_CODIGO, FUN_NOME, FUN_APELIDO, FUN_SENHA FROM SCA_FUNCIONARIO ORDER BY 1");
        out << k.Lines("SELECT CLI_CODIGO, CLI_NOME, CLI_CNPJ_CIC, "
                       "(SELECT COUNT(*) FROM SCA_ENDERECOCLIENTE WHERE ECL_CODIGO_CLIENTE = CLI_CODIGO), "
                       "(SELECT COUNT(*) FROM SCA_CONTATOCLIENTE WHERE CCI_CODIGO_CLIENTE = CLI_CODIGO), "
                       "(SELECT COUNT(*) FROM SCA_COMPLEMENTOCLIENTE WHERE CCL_CODIGO_CLIENTE = CLI_CODIGO), "
                       "(SELECT COUNT(*) FROM SCA_REFERENCIACLIENTE WHERE RCL_CODIGO_CLIENTE = CLI_CODIGO) "
                       "FROM SCA_CLIENTE ORDER BY 1");
        out << k.Lines(
            "SELECT FOR_CODIGO, FOR_NOME, "
            "(SELECT COUNT(*) FROM SCA_ENDERECOFORNECEDOR WHERE EFO_CODIGO_FORNECEDOR = FOR_CODIGO), "
            "(SELECT COUNT(*) FROM SCA_CONTATOFORNECEDOR WHERE CFO_CODIGO_FORNECEDOR = FOR_CODIGO) "
            "FROM SCA_FORNECEDOR ORDER BY 1");
        out << k.Lines(
            "SELECT ITE_REFERENCIA, ITE_CODIGO_ALTERNATIVO, ITE_DESCRICAO, "
            "(SELECT COUNT(*) FROM SCA_ITEMEMPRESA WHERE IEM_CODIGO_ITEM = ITE_PK_ITEM), "
            "(SELECT COUNT(*) FROM SCA_ITEMLOCALEMPRESA WHERE ILE_CODIGO_ITEM = ITE_PK_ITEM), "
            "(SELECT COUNT(*) || '/' || COALESCE(SUM(TPI_PRECO), 0) FROM SCA_TABELAPRECOITEMEMPRESA "
            "WHERE TPI_CODIGO_ITEM = ITE_PK_ITEM), "
            "(SELECT COUNT(*) FROM SCA_HISTORICOCUSTOLIQUIDO WHERE HCL_CODIGO_ITEM = ITE_PK_ITEM), "
            "(SELECT COUNT(*) FROM SCA_SALDOITEMEMPRESA JOIN SCA_ITEMEMPRESA ON SIE_CODIGO_ITEMEMPRESA = "
            "IEM_PK_ITEMEMPRESA WHERE IEM_CODIGO_ITEM = ITE_PK_ITEM), "
            "(SELECT COUNT(*) || '/' || COALESCE(MAX(IFO_CODIGO_FORNECEDOR), 0) FROM SCA_ITEMFORNECEDOR "
            "WHERE IFO_CODIGO_ITEM = ITE_PK_ITEM), "
            "(SELECT MAR_DESCRICAO FROM SCA_MARCA WHERE MAR_PK_MARCA = ITE_CODIGO_MARCA) "
            "FROM SCA_ITEM ORDER BY 1");
        out << k.Lines("SELECT CBA_CODIGO, ITE_REFERENCIA FROM SCA_CODIGOBARRAS JOIN SCA_ITEM ON "
                       "CBA_CODIGO_ITEM = ITE_PK_ITEM ORDER BY 1");
        out << k.Lines("SELECT (SELECT COUNT(*) FROM SCA_ENDERECOCORREIO), (SELECT COUNT(*) FROM "
                       "SCA_GRUPOPRODUTOS), (SELECT COUNT(*) FROM SCA_SUBGRUPO), (SELECT COUNT(*) FROM "
                       "SCA_UNIDADE), (SELECT COUNT(*) FROM SCA_MARCA) FROM RDB$DATABASE");
        return out;
    }
    // The base store's rows, as one complete run leaves them, whatever odd row was added.
    void ExpectBaseRows() {
        Db& k = Kelmor();
        EXPECT_EQ(
            k.Lines("SELECT FUN_CODIGO, FUN_NOME FROM SCA_FUNCIONARIO WHERE FUN_CODIGO IN (1, 2) ORDER BY 1"),
            (QStringList{"1|ANA", "2|ANA002"}));
        EXPECT_EQ(
            k.Lines("SELECT CLI_CODIGO, CLI_NOME, "
                    "(SELECT COUNT(*) FROM SCA_ENDERECOCLIENTE WHERE ECL_CODIGO_CLIENTE = CLI_CODIGO), "
                    "(SELECT COUNT(*) FROM SCA_CONTATOCLIENTE WHERE CCI_CODIGO_CLIENTE = CLI_CODIGO), "
                    "(SELECT COUNT(*) FROM SCA_COMPLEMENTOCLIENTE WHERE CCL_CODIGO_CLIENTE = CLI_CODIGO), "
                    "(SELECT COUNT(*) FROM SCA_REFERENCIACLIENTE WHERE RCL_CODIGO_CLIENTE = CLI_CODIGO) "
                    "FROM SCA_CLIENTE WHERE CLI_CODIGO IN (1, 2) ORDER BY 1"),
            (QStringList{"1|MARIA|2|2|1|1", "2|JOAO|2|2|1|1"}));
        EXPECT_EQ(
            k.Lines("SELECT FOR_CODIGO, FOR_NOME, "
                    "(SELECT COUNT(*) FROM SCA_CONTATOFORNECEDOR WHERE CFO_CODIGO_FORNECEDOR = FOR_CODIGO) "
                    "FROM SCA_FORNECEDOR"),
            QStringList{"7|FORNECEDOR SETE|1"});
        EXPECT_EQ(
            k.Lines("SELECT ITE_REFERENCIA, ITE_CODIGO_ALTERNATIVO, (SELECT COUNT(*) FROM SCA_ITEMFORNECEDOR "
                    "WHERE IFO_CODIGO_ITEM = ITE_PK_ITEM) FROM SCA_ITEM WHERE ITE_REFERENCIA IN ('P1', "
                    "'P2') ORDER BY 1"),
            (QStringList{"P1|0000000101|1", "P2|0000000102|0"}));
        EXPECT_EQ(k.Lines("SELECT CBA_CODIGO, ITE_REFERENCIA FROM SCA_CODIGOBARRAS JOIN SCA_ITEM ON "
                          "CBA_CODIGO_ITEM = ITE_PK_ITEM WHERE ITE_REFERENCIA IN ('P1', 'P2') ORDER BY 1"),
                  (QStringList{"7890000000101|P1", "7890000000102|P2"}));
    }
};

// One odd legacy row added to the store; what the destination and the report say of it.
struct LinhaEstranha {
    const char* nome;
    std::function<void(Cadastros&)> preparar;
    // The one line the report gives the odd row: step, legacy key, situation, start of the why.
    const char *etapa, *chave, *situacao, *motivo;
    // The rows of the step's table the odd row is checked on, and what they must hold.
    const char* consulta;
    QStringList esperado;
    // The report's lines of rows that did not arrive, all told (a refused row may name its
    // dependants too; a repeated product repeats its bar codes in the command's statement).
    size_t linhas = 1;
};

void PrintTo(const LinhaEstranha& caso, std::ostream* os) {
    *os << caso.nome;
}

class LinhasEstranhas : public Cadastros, public ::testing::WithParamInterface<LinhaEstranha> {};

const LinhaEstranha kLinhasEstranhas[] = {
    {"FuncionarioDeCodigoNulo",
     [](Cadastros& t) {
         t.Loja().Exec("ALTER TABLE LJ_FUNC ALTER FUN_CODIGO DROP NOT NULL");
         t.Employee(TValue{}, "SEM CODIGO");
     },
     "Funcionários", "", "com falha", "código inválido: FUN_CODIGO nulo",
     "SELECT COUNT(*) FROM SCA_FUNCIONARIO", QStringList{"2"}},
    {"ClienteDeCodigoEmBranco", [](Cadastros& t) { t.Customer("   ", "BRANCO"); }, "Clientes", "   ",
     "com falha", "código inválido: CLI_CODIGO em branco", "SELECT COUNT(*) FROM SCA_CLIENTE",
     QStringList{"2"}},
    {"ClienteDeCodigoComLetra", [](Cadastros& t) { t.Customer("A0012", "LETRA"); }, "Clientes", "A0012",
     "com falha", "código inválido: CLI_CODIGO = 'A0012'", "SELECT CLI_CODIGO FROM SCA_CLIENTE ORDER BY 1",
     (QStringList{"1", "2"})},
    // ' 3' sorts first and takes 3; '00003' is refused and none of its rows lands on ' 3'.
    {"ClientesDeMesmoNumero",
     [](Cadastros& t) {
         t.Customer("00003", "OUTRA");
         t.Customer(" 3", "PRIMEIRA");
     },
     "Clientes", "00003", "recusada", "violation of PRIMARY or UNIQUE KEY",
     "SELECT CLI_NOME, (SELECT COUNT(*) FROM SCA_CONTATOCLIENTE WHERE CCI_CODIGO_CLIENTE = 3), "
     "(SELECT COUNT(*) FROM SCA_REFERENCIACLIENTE WHERE RCL_CODIGO_CLIENTE = 3) FROM SCA_CLIENTE WHERE "
     "CLI_CODIGO = 3",
     QStringList{"PRIMEIRA|2|1"}},
    {"FornecedorDeCodigoComLetra", [](Cadastros& t) { t.Supplier("F8", "LETRA"); }, "Fornecedores", "F8",
     "com falha", "código inválido: FOR_CODIGO = 'F8'", "SELECT COUNT(*) FROM SCA_FORNECEDOR",
     QStringList{"1"}},
    // '007' lost its number to '0007': its product is migrated without a link to supplier 7.
    {"FornecedoresDeMesmoNumero",
     [](Cadastros& t) {
         t.Supplier("007", "OUTRO");
         t.Product("P3", "007", int64_t(103), "BONE");
     },
     "Produtos", "estabelecimento 01, fornecedor 007, item P3", "recusada",
     "vínculo deixado de fora: o fornecedor '007' da origem não foi migrado",
     "SELECT ITE_REFERENCIA, (SELECT COUNT(*) FROM SCA_ITEMFORNECEDOR WHERE IFO_CODIGO_ITEM = ITE_PK_ITEM) "
     "FROM SCA_ITEM WHERE ITE_REFERENCIA = 'P3'",
     QStringList{"P3|0"}, 2},
    {"ProdutoRepetido", [](Cadastros& t) { t.Product("P2", "0", int64_t(102), "CALCA"); }, "Produtos",
     "estabelecimento 01, fornecedor 0, item P2", "repetida na origem", "o produto já foi lido antes",
     "SELECT COUNT(*), (SELECT COUNT(*) FROM SCA_ITEMEMPRESA) FROM SCA_ITEM", QStringList{"2|2"}, 2},
    {"ProdutoSemGrupo", [](Cadastros& t) { t.Product("P9", "0", int64_t(109), "SEM GRUPO", "9"); },
     "Produtos", "estabelecimento 01, fornecedor 0, item P9", "não selecionada",
     "não lido pela consulta de produtos: falta na origem grupo '9'", "SELECT COUNT(*) FROM SCA_ITEM",
     QStringList{"2"}},
    // A product without a generic code has the ten-zero code; the bar code of a missing item never
    // lands on it.
    {"CodigoDeBarrasSemItem",
     [](Cadastros& t) {
         t.Product("P0", "0", TValue{}, "SEM GENERICO");
         t.BarCode("7890000000999", "NAO", "0");
     },
     "Importar somente Código de Barras", "7890000000999", "deixada de fora",
     "o item NAO do fornecedor 0 no estabelecimento 01 não está em LJ_ITENS",
     "SELECT COUNT(*) FROM SCA_CODIGOBARRAS JOIN SCA_ITEM ON CBA_CODIGO_ITEM = ITE_PK_ITEM WHERE "
     "ITE_REFERENCIA = 'P0'",
     QStringList{"0"}},
};

TEST_P(LinhasEstranhas, CostOnlyTheirRowAndAreNamedInTheReport) {
    const LinhaEstranha& caso = GetParam();
    Loja0();
    caso.preparar(*this);
    const auto [run, codes] = RunAll();
    EXPECT_TRUE(Errors().empty()) << Errors().front().toStdString();
    const QStringList primeira = Shape();
    // A second run finds the odd row as the first did, and every other row already there.
    const auto [run2, codes2] = RunAll();
    EXPECT_TRUE(Errors().empty()) << Errors().front().toStdString();
    CloseForm();
    ExpectBaseRows();
    EXPECT_EQ(Kelmor().Lines(caso.consulta), caso.esperado);
    EXPECT_EQ(Shape(), primeira);
    for (const Report* r : {&run, &codes, &run2, &codes2})
        for (const ReportStep& s : r->steps)
            EXPECT_TRUE(AddsUp(s)) << s.name.toStdString();
    // The odd row's line, in each run.
    for (const bool primeiraVez : {true, false}) {
        std::vector<ReportLoss> todas = (primeiraVez ? run : run2).losses;
        for (const ReportLoss& l : (primeiraVez ? codes : codes2).losses)
            todas.push_back(l);
        const auto linha = std::find_if(todas.begin(), todas.end(), [&](const ReportLoss& l) {
            return l.step == QString::fromUtf8(caso.etapa) && l.key == QString(caso.chave) &&
                   l.situation == QString::fromUtf8(caso.situacao);
        });
        ASSERT_NE(linha, todas.end()) << caso.chave;
        EXPECT_TRUE(linha->reason.startsWith(QString::fromUtf8(caso.motivo))) << linha->reason.toStdString();
    }
    // No other row of the store was lost; in the second run every other row was there already.
    EXPECT_EQ(run.losses.size() + codes.losses.size(), caso.linhas)
        << ReportText(JobReports(Dir()).value(0)).toStdString();
    auto igual = [](const ReportLoss& a, const ReportLoss& b) {
        return a.step == b.step && a.key == b.key && a.situation == b.situation;
    };
    for (const auto& [segunda, primeira] : {std::pair{&run2, &run}, {&codes2, &codes}})
        for (const ReportLoss& l : segunda->losses) {
            const bool jaDita = std::any_of(primeira->losses.begin(), primeira->losses.end(),
                                            [&](const ReportLoss& p) { return igual(p, l); });
            if (!jaDita) {
                EXPECT_EQ(l.situation, QString::fromUtf8("já no destino")) << l.key.toStdString();
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Lojas, LinhasEstranhas, ::testing::ValuesIn(kLinhasEstranhas),
                         [](const ::testing::TestParamInfo<LinhaEstranha>& info) { return info.param.nome; });

TEST_F(Cadastros, ASecondRunAfterACompleteOneWritesNothingAndFindsEveryRowThere) {
    Loja0();
    RunAll();
    EXPECT_TRUE(boxes.empty());
    const QStringList primeira = Shape();
    const auto [run, codes] = RunAll();
    EXPECT_TRUE(boxes.empty());
    CloseForm();
    EXPECT_EQ(Shape(), primeira);
    for (const auto& [etapa, linhas] : {std::pair{"Funcionários", 2},
                                        {"Clientes", 2},
                                        {"Fornecedores", 1},
                                        {"Produtos", 2},
                                        {"Importar somente Código de Barras", 2}}) {
        const ReportStep& s =
            StepNamed(etapa == QString("Importar somente Código de Barras") ? codes : run, etapa);
        EXPECT_EQ(s.read, linhas) << etapa;
        EXPECT_EQ(s.migrated, 0) << etapa;
        EXPECT_EQ(s.alreadyThere, linhas) << etapa;
    }
    for (const Report* r : {&run, &codes})
        for (const ReportLoss& l : r->losses)
            EXPECT_EQ(l.situation, QString::fromUtf8("já no destino")) << l.key.toStdString();
}

// A first run ended by an error within a row of a step (a key the destination cannot give), then
// the cause fixed and a second run: the destination holds what one complete run leaves.
class PrimeiraInterrompida : public Cadastros, public ::testing::WithParamInterface<const char*> {};

TEST_P(PrimeiraInterrompida, ASecondRunLeavesWhatOneCompleteRunLeaves) {
    const QString vazio = Dir() + "/KELMOR.vazio";
    ASSERT_TRUE(QFile::copy(KelmorPath(), vazio));
    Loja0();
    // One complete run, for comparison.
    RunAll();
    CloseForm();
    const QStringList completa = Shape();
    form_.reset();
    app_.reset();
    DetachHelpers();
    ASSERT_TRUE(QFile::remove(KelmorPath()));
    ASSERT_TRUE(QFile::copy(vazio, KelmorPath()));

    const QString gerador = GetParam();
    Kelmor().Exec("SET GENERATOR " + gerador + " TO 2147483647");
    Run();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(Errors()[0].contains(gerador)) << Errors()[0].toStdString();
    Kelmor().Scalar("SELECT GEN_ID(" + gerador + ", -GEN_ID(" + gerador + ", 0)) FROM RDB$DATABASE");
    boxes.clear();
    const auto [run, codes] = RunAll();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    CloseForm();
    EXPECT_EQ(Shape(), completa);
    for (const ReportStep& s : run.steps)
        EXPECT_TRUE(AddsUp(s)) << s.name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Geradores, PrimeiraInterrompida,
                         ::testing::Values("GEN_CCI_PK_CONTATOCLIENTE", "GEN_RCL_PK_REFERENCIACL",
                                           "GEN_EFO_PK_ENDERECOFORNECEDOR", "GEN_IEM_PK_ITEMEMPRESA",
                                           "GEN_TPI_PK_TABELAPRITEMEMP", "GEN_IFO_PK_ITEMFORNECEDOR"));
} // namespace
