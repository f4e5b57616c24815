// The sale headers on real databases: which legacy sales are selected, every column of a header,
// the cancelled state, the negotiation type, and how bad codes and refused rows end. Then a small
// store run whole: one odd legacy row at a time, and a second run after a first one.
#include "TestSupport.h"

#include <QCheckBox>
#include <functional>

namespace {
// A stored value as text: NULL, a date-time by its day count, anything else as Str gives it.
QString Shown(const TValue& v) {
    if (IsNull(v)) return "NULL";
    if (auto p = std::get_if<TDateTime>(&v)) return QString::number(p->value, 'f', 8);
    return Str(v);
}

struct Sale {
    QString numero = "000001";
    QString estab = "01";
    QString cliente = "00042";
    TDateTime data = Day(2014, 1, 2);
    TDateTime hora = Day(1899, 12, 30, 10, 30);
    TValue vendedor = QString("007");
    int natOp = 1;
    TValue total = 100.0;
    TValue desconto = 0.0;
    TValue entrada = 0.0;
    TValue acrescimo = 0.0;
    TValue liquido = 100.0;
    TValue observacao = TValue{};
    int formaEntrada = 1;
};

class Vendas : public MigrationTest {
protected:
    // The window is closed before it is destroyed: the grids must not repaint over datasets
    // already gone.
    void TearDown() override {
        CloseForm();
        MigrationTest::TearDown();
    }
    void Legacy(const Sale& s) {
        Loja().Exec("INSERT INTO LJ_VENDA (VEN_CODIGO, VEN_CODIGO_ESTAB, VEN_CODIGO_CLIEN, VEN_DATA_EMISSAO, "
                    "VEN_HORA_EMISSAO, VEN_CODIGO_FUNC, VEN_NAT_OP, VEN_VALOR_TOTAL, VEN_VALOR_DESCONTO, "
                    "VEN_VALOR_ENTRADA, VEN_VALOR_ACRESCIMO, VEN_VALOR_LIQUIDO, VEN_OBSERVACAO, "
                    "VEN_FORMA_PG_ENTRADA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {s.numero, s.estab, s.cliente, s.data, s.hora, s.vendedor, int64_t{s.natOp}, s.total,
                     s.desconto, s.entrada, s.acrescimo, s.liquido, s.observacao, int64_t{s.formaEntrada}});
    }
    void Customer(int code) {
        Kelmor().Exec("INSERT INTO SCA_CLIENTE (CLI_CODIGO, CLI_NOME) VALUES (?, 'CLIENTE')",
                      {int64_t{code}});
    }
    // The stored header of a sale number (the first by key when it is there more than once).
    TRow Header(int numero, const QString& columns) {
        auto rows =
            Kelmor().Rows("SELECT " + columns + " FROM SCA_SAIDA WHERE SAI_NUMERO = ? ORDER BY SAI_PK_SAIDA",
                          {int64_t{numero}});
        return rows.empty() ? TRow{} : rows[0];
    }
    int64_t Generator() {
        return Int(Kelmor().Scalar("SELECT GEN_ID(GEN_SAI_PK_SAIDA, 0) FROM RDB$DATABASE"));
    }
    void RunSalesOnly() {
        OnlySteps({Form().chk_Vendas});
        Run();
    }
};
} // namespace

TEST_F(Vendas, SelectsFromMidnightOfTheBaseDayAndOnlyKnownCustomers) {
    Customer(42);
    Customer(7);
    // The earliest sale sets the base date at 10:30; sales of that day at any hour are read.
    Legacy({.numero = "000123", .data = Day(2014, 1, 2, 10, 30)});
    Legacy({.numero = "000124", .data = Day(2014, 1, 2)});
    Legacy({.numero = "000125", .cliente = "00099", .data = Day(2014, 1, 3)});
    Legacy({.numero = "000126", .cliente = " 7", .data = Day(2014, 1, 3)});
    RunSalesOnly();
    EXPECT_TRUE(boxes.empty());
    // Committed by the half itself, before the window closes.
    EXPECT_EQ(Kelmor().Count("SCA_SAIDA"), 3);
    EXPECT_EQ(Int(Header(123, "SAI_CODIGO_CLIENTE")[0]), 42);
    EXPECT_EQ(Int(Header(124, "SAI_CODIGO_CLIENTE")[0]), 42);
    EXPECT_TRUE(Header(125, "SAI_PK_SAIDA").empty());
    EXPECT_EQ(Int(Header(126, "SAI_CODIGO_CLIENTE")[0]), 7);
    // The skipped sale drew no key.
    EXPECT_EQ(Generator(), 3);
    EXPECT_EQ(Int(Header(126, "SAI_PK_SAIDA")[0]), 3);
}

TEST_F(Vendas, WithoutLegacySalesNothingIsOpenedOrWritten) {
    Customer(42);
    RunSalesOnly();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Form().CDS_VENDA.Active());
    // The items half still ran.
    EXPECT_TRUE(Form().CDS_ORIGEM_ITV.Active());
    EXPECT_EQ(Kelmor().Count("SCA_SAIDA"), 0);
}

TEST_F(Vendas, EveryColumnOfAHeader) {
    Customer(42);
    Legacy({.numero = "000123",
            .estab = "03",
            .hora = Day(1899, 12, 30, 16, 45, 10),
            .vendedor = QString("012"),
            .total = 120.559,
            .desconto = 12.345,
            .entrada = 30.0,
            .acrescimo = 2.999,
            .liquido = 111.213,
            .observacao = QString("ENTREGAR SEXTA"),
            .formaEntrada = 2});
    RunSalesOnly();
    const QString emissao = Shown(Day(2014, 1, 2)), hora = Shown(Day(1899, 12, 30, 16, 45, 10));
    // Two-decimal columns keep two decimals, the rest cut off; the inclusion stamp is the
    // legacy sale's; columns the step does not assign stay NULL.
    std::vector<std::pair<QString, QString>> expected = {
        {"SAI_PK_SAIDA", "1"},
        {"SAI_CODIGO_EMPRESA_MASTER", "1"},
        {"SAI_CODIGO_EMPRESA", "3"},
        {"SAI_CODIGO_CLIENTE", "42"},
        {"SAI_CODIGO_VENDEDOR_INTERNO", "12"},
        {"SAI_CODIGO_OPERACAO", "3"},
        {"SAI_TIPO", "S"},
        {"SAI_CODIGO_BANCO", "1"},
        {"SAI_NUMERO", "123"},
        {"SAI_DT_EMISSAO", emissao},
        {"SAI_HR_EMISSAO", hora},
        {"SAI_VLR_DESCONTO", "12.34"},
        {"SAI_VLR_ACRESCIMO", "2.99"},
        {"SAI_VLR_PRODUTO", "120.55"},
        {"SAI_VLR_TOTAL", "111.21"},
        {"SAI_INFORMACOES_ADICIONAIS", "ENTREGAR SEXTA"},
        {"SAI_NEG_VLR_VISTA", "30"},
        {"SAI_NEG_VLR_PRAZO", "81.21"},
        {"SAI_NEG_TIPODOC_ENTRADA", "4"},
        {"SAI_SITUACAO", "E"},
        {"SAI_DT_CANCELAMENTO", "NULL"},
        {"SAI_HR_CANCELAMENTO", "NULL"},
        {"SAI_CODIGO_USUARIO_CANC", "NULL"},
        {"SAI_NEG_TIPO_NEGOCIACAO", "P"},
        {"SAI_NEG_FINANCEIRO_PENDENTE", "N"},
        {"SAI_NEG_DT_ACERTO_FINANCEIRO", emissao},
        {"SAI_NEG_HR_ACERTO_FINANCEIRO", hora},
        {"SAI_DT_INCLUSAO", emissao},
        {"SAI_HR_INCLUSAO", hora},
        {"SAI_ATUALIZOU_ESTOQUE_VENDA", "V"},
        {"SAI_PAGA_COMISSAO", "S"},
        {"SAI_FINALIZOU_CONSIGNADA", "N"},
        {"SAI_TIPO_EMISSAO", "1"},
        {"SAI_ATUALIZA_ESTOQUE", "S"},
        {"SAI_CODIGO_VENDEDOR_EXTERNO", "NULL"},
    };
    for (const char* zero :
         {"SAI_QTD", "SAI_QTD_ITENS", "SAI_PERC_DESCONTO", "SAI_PERC_ACRESCIMO", "SAI_PESO_BRUTO",
          "SAI_PESO_LIQUIDO", "SAI_VLR_SERVICO", "SAI_VLR_FRETE", "SAI_VLR_RECEBIDO", "SAI_VLR_TROCO",
          "SAI_NEG_PERC_CORRECAO", "SAI_NEG_VLR_CORRECAO", "SAI_NEG_VLR_TAC", "SAI_NEG_VLR_TARIFA",
          "SAI_NEG_VLR_JUROS", "SAI_NEG_COD_USUARIO_ACER_FINANC", "SAI_NEG_VLR_VALE_FUNCIONARIO",
          "SAI_NEG_VLR_REEMBOLSO_FUNCIONAR", "SAI_CODIGO_USUARIO_INC"})
        expected.emplace_back(zero, "0");
    QStringList columns;
    for (const auto& e : expected)
        columns << e.first;
    TRow row = Header(123, columns.join(", "));
    ASSERT_EQ(row.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Shown(row[i]), expected[i].second) << expected[i].first.toStdString();
}

TEST_F(Vendas, CancelledStateDocumentTypeAndNegotiationType) {
    Customer(42);
    // The cash part is compared with the term part as the two-decimal columns hold them.
    const struct {
        int natOp, forma;
        double entrada, liquido;
        const char *situacao, *cancelamento, *tipoDoc, *prazo, *negociacao;
    } cases[] = {
        {5, 1, 30, 100, "C", "0", "7", "70", "P"},
        {6, 2, 50, 100, "C", "0", "4", "50", "V"},
        {0, 3, 100, 100, "E", "NULL", "8", "0", "P"},
        {4, 0, 0, 0, "E", "NULL", "NULL", "0", "V"},
        {7, 4, 120, 100, "E", "NULL", "NULL", "-20", "P"},
        {1, 1, 50.002, 100.005, "E", "NULL", "7", "50", "V"},
    };
    int numero = 1;
    for (const auto& c : cases)
        Legacy({.numero = QString::number(numero++),
                .natOp = c.natOp,
                .entrada = c.entrada,
                .liquido = c.liquido,
                .formaEntrada = c.forma});
    RunSalesOnly();
    numero = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(numero);
        TRow r = Header(numero++,
                        "SAI_SITUACAO, SAI_DT_CANCELAMENTO, SAI_HR_CANCELAMENTO, SAI_CODIGO_USUARIO_CANC, "
                        "SAI_NEG_TIPODOC_ENTRADA, SAI_NEG_VLR_PRAZO, SAI_NEG_TIPO_NEGOCIACAO");
        ASSERT_EQ(r.size(), 7u);
        const bool cancelada = QString(c.situacao) == "C";
        EXPECT_EQ(Shown(r[0]), c.situacao);
        EXPECT_EQ(Shown(r[1]), cancelada ? Shown(Day(2014, 1, 2)) : "NULL");
        EXPECT_EQ(Shown(r[2]), cancelada ? Shown(Day(1899, 12, 30, 10, 30)) : "NULL");
        EXPECT_EQ(Shown(r[3]), c.cancelamento);
        EXPECT_EQ(Shown(r[4]), c.tipoDoc);
        EXPECT_EQ(Shown(r[5]), c.prazo);
        EXPECT_EQ(Shown(r[6]), c.negociacao);
    }
}

// A code that cannot be read (a seller that is not a number, codes carrying SQL, a blank
// customer) fails that sale alone, named with the field and the value; the run goes on.
TEST_F(Vendas, ASaleWithoutSellerLeavesItEmptyAndUnreadableCodesFailTheirSaleAlone) {
    Customer(1);
    Customer(42);
    Legacy({.numero = "000001", .vendedor = TValue{}});
    Legacy({.numero = "000002", .vendedor = QString("  ")});
    Legacy({.numero = "000003", .vendedor = QString("0A1")});
    Legacy({.numero = "000004"});
    Legacy({.numero = "000005", .cliente = "1' --"});
    Legacy({.numero = "000006", .cliente = ""});
    Legacy({.numero = "OR 1=1"});
    Legacy({.numero = "000007", .estab = " "});
    RunSalesOnly();
    EXPECT_TRUE(Errors().empty());
    const Report report = ReadReport(JobReports(Dir()).last());
    const struct {
        const char *key, *reason;
    } failed[] = {
        {"000003 (estabelecimento 01)", "vendedor (VEN_CODIGO_FUNC) inválido: '0A1'"},
        {"000005 (estabelecimento 01)", "cliente (VEN_CODIGO_CLIEN) inválido: '1' --'"},
        {"000006 (estabelecimento 01)", "cliente (VEN_CODIGO_CLIEN) inválido: ''"},
        {"OR 1=1 (estabelecimento 01)", "número da venda (VEN_CODIGO) inválido: 'OR 1=1'"},
        {"000007 (estabelecimento )", "estabelecimento (VEN_CODIGO_ESTAB) inválido: ' '"},
    };
    for (const auto& f : failed) {
        const ReportLoss* line = LossOf(report, "Vendas", f.key);
        ASSERT_TRUE(line) << f.key;
        EXPECT_EQ(line->situation, "com falha");
        EXPECT_EQ(line->reason, QString::fromUtf8(f.reason));
    }
    EXPECT_TRUE(AddsUp(StepNamed(report, "Vendas")));
    CloseForm();
    EXPECT_EQ(
        Kelmor().Lines("SELECT SAI_NUMERO, SAI_CODIGO_VENDEDOR_INTERNO FROM SCA_SAIDA ORDER BY SAI_NUMERO"),
        QStringList({"1|NULL", "2|NULL", "4|7"}));
    EXPECT_EQ(Generator(), 3); // the failed sales drew no key
}

// A second run recognizes each sale the first wrote, by its number in its establishment on its
// day with its customer and amounts, and writes none again.
TEST_F(Vendas, ASecondRunWritesNoSaleAgain) {
    Customer(42);
    Legacy({.numero = "000010"});
    Legacy({.numero = "000011"});
    RunSalesOnly();
    Run();
    EXPECT_TRUE(boxes.empty());
    const Report second = ReadReport(JobReports(Dir()).last());
    for (const char* key : {"000010 (estabelecimento 01)", "000011 (estabelecimento 01)"}) {
        const ReportLoss* line = LossOf(second, "Vendas", key);
        ASSERT_TRUE(line) << key;
        EXPECT_EQ(line->situation, "já no destino");
    }
    EXPECT_EQ(StepNamed(second, "Vendas").migrated, 0);
    EXPECT_EQ(Kelmor().Lines("SELECT SAI_PK_SAIDA, SAI_NUMERO FROM SCA_SAIDA ORDER BY SAI_PK_SAIDA"),
              QStringList({"1|10", "2|11"}));
}

TEST_F(Vendas, ARefusedHeaderIsReportedAndDoesNotHoldBackTheNext) {
    Customer(42);
    // Holds the key the generator gives first.
    Kelmor().Exec("INSERT INTO SCA_SAIDA (SAI_PK_SAIDA, SAI_NUMERO) VALUES (1, 999)");
    Legacy({.numero = "000001"});
    Legacy({.numero = "000002"});
    RunSalesOnly();
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Form().Recusas.Count("SCA_SAIDA"), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, TMsgIcon::Information);
    EXPECT_TRUE(boxes[0].text.contains("SCA_SAIDA")) << boxes[0].text.toStdString();
    EXPECT_TRUE(Header(1, "SAI_PK_SAIDA").empty());
    EXPECT_EQ(Int(Header(2, "SAI_PK_SAIDA")[0]), 2);
}

TEST_F(Vendas, TheBufferIsEmptiedAfterFiveHundredRows) {
    Customer(42);
    for (int i = 1; i <= 502; ++i)
        Legacy({.numero = QString::number(i)});
    RunSalesOnly();
    EXPECT_EQ(Kelmor().Count("SCA_SAIDA"), 502);
    // Reopened at the 501st row: only the 502nd is held.
    EXPECT_EQ(Form().CDS_VENDA.RecordCount(), 1);
}

TEST_F(Vendas, ATotalBeyondTheMoneyRangeEndsTheRunNamingValueAndColumn) {
    Customer(42);
    Legacy({.numero = "000001"});
    Legacy({.numero = "000002"});
    // The largest 3-decimal total a legacy store can hold: one decimal more does not fit 64 bits.
    Loja().Exec("UPDATE LJ_VENDA SET VEN_VALOR_TOTAL = 999999999999999.999 WHERE VEN_CODIGO = '000002'");
    RunSalesOnly();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(Errors()[0].contains("999999999999999.999")) << Errors()[0].toStdString();
    EXPECT_TRUE(Errors()[0].contains("VEN_VALOR_TOTAL")) << Errors()[0].toStdString();
    CloseForm();
    EXPECT_EQ(Kelmor().Count("SCA_SAIDA"), 0);
}

// A destination whose customer column is 16 bits wide cannot hold customer 40000: that sale is
// refused with the value and the column, and the later sales and their items are written.
TEST_F(Vendas, ACustomerItsColumnCannotHoldRefusesThatSaleAlone) {
    Redeclare("SCA_SAIDA", "SAI_CODIGO_CLIENTE", "SMALLINT");
    Customer(40000);
    Customer(42);
    Legacy({.numero = "000001", .cliente = "40000"});
    Legacy({.numero = "000002", .cliente = "00042"});
    RunSalesOnly();
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Form().Recusas.Count("SCA_SAIDA"), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("40000 does not fit column SAI_CODIGO_CLIENTE"))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(Header(1, "SAI_PK_SAIDA").empty());
    const TRow segunda = Header(2, "SAI_CODIGO_CLIENTE");
    ASSERT_EQ(segunda.size(), 1u);
    EXPECT_EQ(Int(segunda[0]), 42);
}

// --- a small store run whole: customers, sales with their items, entries ------------------------

namespace {
// Customers 00012 (ANA) and 00013 (BIA); products P1 and P2; sale 000001 of ANA with both, sale
// 000002 of BIA with P1; an entry of each, the first naming its sale.
class LojaPequena : public MigrationTest {
protected:
    void TearDown() override {
        CloseForm();
        MigrationTest::TearDown();
    }

public:
    void Cliente(const QString& codigo, const QString& nome) {
        Loja().Insert("LJ_CLIEN", {{"CLI_CODIGO", codigo}, {"CLI_DESCRICAO", nome}});
    }
    // A legacy product of an establishment, and its destination rows for company `empresa`.
    void Produto(const QString& codigo, int gen, const QString& estab = "01", int empresa = 1) {
        Loja().Exec(
            "INSERT INTO LJ_ITENS (ITE_CODIGO, ITE_CODIGO_ESTAB, ITE_CODIGO_FORNE, ITE_CODIGO_GRUPO, "
            "ITE_CODIGO_SUBGRUPO, ITE_CODIGO_COLECAO, ITE_CODIGO_UNIDADE, ITE_DESCRICAO, ITE_CODIGO_GEN) "
            "VALUES (?, ?, '0001', '001', '001', '001', 'UN', 'PRODUTO', ?)",
            {codigo, estab, int64_t{gen}});
        const int chave = gen * 10 + empresa;
        if (empresa == 1)
            Kelmor().Exec("INSERT INTO SCA_ITEM (ITE_PK_ITEM, ITE_CODIGO_ALTERNATIVO) VALUES (?, ?)",
                          {int64_t{gen}, QString::number(gen).rightJustified(10, '0')});
        Kelmor().Exec("INSERT INTO SCA_ITEMEMPRESA (IEM_PK_ITEMEMPRESA, IEM_CODIGO_EMPRESA, IEM_CODIGO_ITEM) "
                      "VALUES (?, ?, ?)",
                      {int64_t{chave}, int64_t{empresa}, int64_t{gen}});
        Kelmor().Exec("INSERT INTO SCA_ITEMLOCALEMPRESA (ILE_PK_ITEMLOCALEMPRESA, ILE_CODIGO_ITEMEMPRESA, "
                      "ILE_CODIGO_LOCALARMAZENAMENTO) VALUES (?, ?, 1)",
                      {int64_t{chave}, int64_t{chave}});
    }
    void Venda(const QString& numero, const QString& cliente, TDateTime data, double total,
               const QString& estab = "01") {
        Loja().Exec("INSERT INTO LJ_VENDA (VEN_CODIGO, VEN_CODIGO_ESTAB, VEN_CODIGO_CLIEN, VEN_DATA_EMISSAO, "
                    "VEN_HORA_EMISSAO, VEN_NAT_OP, VEN_VALOR_TOTAL, VEN_VALOR_LIQUIDO, VEN_FORMA_PG_ENTRADA) "
                    "VALUES (?, ?, ?, ?, ?, 1, ?, ?, 1)",
                    {numero, estab, cliente, data, Day(1899, 12, 30, 9), total, total});
    }
    void Item(const QString& venda, const QString& codigo, double quantidade, double total, TDateTime data,
              const QString& estab = "01") {
        Loja().Exec(
            "INSERT INTO LJ_ITVEN (ITV_CODIGO_VENDA, ITV_CODIGO, ITV_CODIGO_FORNE, ITV_CODIGO_ESTAB, "
            "ITV_QUANTIDADE, ITV_VALOR_TOTAL, ITV_VALOR_UNITARIO, ITV_DATA_VENDA, ITV_HORA_VENDA) "
            "VALUES (?, ?, '0001', ?, ?, ?, ?, ?, ?)",
            {venda, codigo, estab, quantidade, total, total / quantidade, data, Day(1899, 12, 30, 9)});
    }
    void Lancamento(const QString& codigo, const QString& cliente, const QString& venda, TDateTime emissao,
                    double valor, int tipo, const QString& estab = "01") {
        Loja().Exec("INSERT INTO LJ_LANCA (LAN_CODIGO, LAN_CODIGO_ESTAB, LAN_CODIGO_CLIEN, LAN_CODIGO_VENDA, "
                    "LAN_DATA_VENCTO, LAN_DATA_EMISSAO, LAN_PARCELA, LAN_VALOR_LANC, LAN_VALOR_PAGO, "
                    "LAN_TIPO_DEBITO) VALUES (?, ?, ?, ?, ?, ?, '1', ?, 0, ?)",
                    {codigo, estab, cliente, venda, emissao, emissao, valor, int64_t{tipo}});
    }
    void Base() {
        Cliente("00012", "ANA");
        Cliente("00013", "BIA");
        Produto("P1", 1);
        Produto("P2", 2);
        Venda("000001", "00012", Day(2014, 1, 2), 30);
        Venda("000002", "00013", Day(2014, 1, 3), 10);
        Item("000001", "P1", 1, 10, Day(2014, 1, 2));
        Item("000001", "P2", 2, 20, Day(2014, 1, 2));
        Item("000002", "P1", 1, 10, Day(2014, 1, 3));
        Lancamento("L1", "00012", "000001", Day(2014, 1, 2), 30, 1);
        Lancamento("L2", "00013", "", Day(2014, 1, 3), 10, 2);
    }
    // What the destination holds, by legacy keys and values: customers (code, name), headers
    // (company, number, customer, value), items (their header's company and number, company,
    // product, ordinal, value) and receivables (customer, company, document, value, their sale's
    // company and number).
    QStringList Destino() {
        QStringList out;
        for (const char* sql :
             {"SELECT 'C', CLI_CODIGO, CLI_NOME FROM SCA_CLIENTE",
              "SELECT 'H', SAI_CODIGO_EMPRESA, SAI_NUMERO, SAI_CODIGO_CLIENTE, SAI_VLR_TOTAL FROM SCA_SAIDA",
              "SELECT 'I', S.SAI_CODIGO_EMPRESA, S.SAI_NUMERO, I.ISA_CODIGO_EMPRESA, I.ISA_CODIGO_ITEM, "
              "I.ISA_NR_ORDEM, I.ISA_VLR_TOTAL FROM SCA_ITEMSAIDA I JOIN SCA_SAIDA S ON S.SAI_PK_SAIDA = "
              "I.ISA_CODIGO_SAIDA",
              "SELECT 'R', C.CRE_CODIGO_CLIENTE, C.CRE_CODIGO_EMPRESA, C.CRE_NR_DOCUMENTO, "
              "C.CRE_VLR_TOTAL_PARCELAS, S.SAI_CODIGO_EMPRESA, S.SAI_NUMERO FROM SCA_CONTAARECEBER C "
              "LEFT JOIN SCA_SAIDA S ON S.SAI_PK_SAIDA = C.CRE_NR_SAIDA",
              "SELECT 'P', COUNT(*) FROM SCA_PARCELACONTAARECEBER"})
            out << Kelmor().Lines(sql);
        out.sort();
        return out;
    }
    static QStringList DaBase() {
        return {"C|12|ANA",
                "C|13|BIA",
                "H|1|1|12|30",
                "H|1|2|13|10",
                "I|1|1|1|1|1|10",
                "I|1|1|1|2|2|20",
                "I|1|2|1|1|1|10",
                "P|2",
                "R|12|1|000001|30|1|1",
                "R|13|1|L2|10|NULL|NULL"};
    }
    void RunAll() {
        OnlySteps({Form().cb_Cliente, Form().chk_Vendas, Form().chk_ContaCorrente});
        Run();
    }
    void RunSalesAndEntries() {
        OnlySteps({Form().chk_Vendas, Form().chk_ContaCorrente});
        Run();
    }
    Report LastReport() { return ReadReport(JobReports(Dir()).last()); }
};

struct Perda {
    const char *step, *key, *situation, *reason; // the reason as it starts
};

struct VendaEstranha {
    const char* name;
    std::function<void(LojaPequena&)> odd;
    QStringList added, removed; // what the destination holds beyond the base store's, or lacks
    std::vector<Perda> losses;  // every line of the sale and entry steps
};

void PrintTo(const VendaEstranha& l, std::ostream* os) {
    *os << l.name;
}

class VendasEstranhas : public LojaPequena, public ::testing::WithParamInterface<VendaEstranha> {};

const char* const kVendas = "Vendas";
const char* const kItens = "Vendas (itens)";
const char* const kContas = "Conta Corrente";

const VendaEstranha kVendasEstranhas[] = {
    {"VendaDe30DeDezembroDe1899",
     [](LojaPequena& l) {
         l.Venda("000003", "00012", Day(1899, 12, 30), 5);
         l.Item("000003", "P2", 1, 5, Day(1899, 12, 30));
     },
     {"H|1|3|12|5", "I|1|3|1|2|1|5"},
     {},
     {}},
    {"VendaDoAno1",
     [](LojaPequena& l) {
         l.Venda("000003", "00012", Day(1, 1, 1), 5);
         l.Item("000003", "P2", 1, 5, Day(1, 1, 1));
     },
     {"H|1|3|12|5", "I|1|3|1|2|1|5"},
     {},
     {}},
    {"NumeroQueNaoENumero",
     [](LojaPequena& l) {
         l.Venda("B04990", "00012", Day(2014, 1, 4), 5);
         l.Item("B04990", "P2", 1, 5, Day(2014, 1, 4));
         l.Lancamento("L3", "00012", "B04990", Day(2014, 1, 4), 5, 1);
     },
     {},
     {},
     {{kVendas, "B04990 (estabelecimento 01)", "com falha",
       "número da venda (VEN_CODIGO) inválido: 'B04990'"},
      {kItens, "venda B04990, item P2 (fornecedor 0001, estabelecimento 01)", "deixada de fora",
       "venda B04990 (estabelecimento 01) com falha: número da venda"},
      {kContas, "L3 (cliente 00012, estabelecimento 01)", "com falha",
       "número da venda (LAN_CODIGO_VENDA) inválido: 'B04990'"}}},
    {"ClienteEmBranco",
     [](LojaPequena& l) {
         l.Venda("000003", " ", Day(2014, 1, 4), 5);
         l.Item("000003", "P2", 1, 5, Day(2014, 1, 4));
         l.Lancamento("L3", "00012", "000003", Day(2014, 1, 4), 5, 1);
     },
     {},
     {},
     {{kVendas, "000003 (estabelecimento 01)", "com falha", "cliente (VEN_CODIGO_CLIEN) inválido: '"},
      {kItens, "venda 000003, item P2 (fornecedor 0001, estabelecimento 01)", "deixada de fora",
       "venda 000003 (estabelecimento 01) com falha: cliente"},
      {kContas, "L3 (cliente 00012, estabelecimento 01)", "deixada de fora",
       "venda 000003 (estabelecimento 01) com falha: cliente"}}},
    // 12 reduces to the number 00012 took first: its sale and entry are not ANA's.
    {"ClienteDeCodigoComZeros",
     [](LojaPequena& l) {
         l.Cliente("12", "CARLOS");
         l.Venda("000003", "12", Day(2014, 1, 4), 5);
         l.Item("000003", "P2", 1, 5, Day(2014, 1, 4));
         l.Lancamento("L3", "12", "000003", Day(2014, 1, 4), 5, 1);
     },
     {},
     {},
     {{kVendas, "000003 (estabelecimento 01)", "deixada de fora",
       "cliente 12: o código 12 no destino é do cliente 00012 da origem"},
      {kItens, "venda 000003, item P2 (fornecedor 0001, estabelecimento 01)", "deixada de fora",
       "venda 000003 (estabelecimento 01) deixada de fora: cliente 12: o código 12"},
      {kContas, "L3 (cliente 12, estabelecimento 01)", "deixada de fora",
       "cliente 12: o código 12 no destino é do cliente 00012 da origem"}}},
    // ' 13' sorts first and takes 13: BIA's sale, items and entry stay out, never on DANI.
    {"ClienteDeCodigoComBrancos",
     [](LojaPequena& l) {
         l.Cliente(" 13", "DANI");
         l.Venda("000003", " 13", Day(2014, 1, 4), 5);
         l.Item("000003", "P2", 1, 5, Day(2014, 1, 4));
     },
     {"C|13|DANI", "H|1|3|13|5", "I|1|3|1|2|1|5", "P|1"},
     {"C|13|BIA", "H|1|2|13|10", "I|1|2|1|1|1|10", "R|13|1|L2|10|NULL|NULL", "P|2"},
     {{kVendas, "000002 (estabelecimento 01)", "deixada de fora",
       "cliente 00013: o código 13 no destino é do cliente 13 da origem"},
      {kItens, "venda 000002, item P1 (fornecedor 0001, estabelecimento 01)", "deixada de fora",
       "venda 000002 (estabelecimento 01) deixada de fora: cliente 00013"},
      {kContas, "L2 (cliente 00013, estabelecimento 01)", "deixada de fora",
       "cliente 00013: o código 13 no destino é do cliente 13 da origem"}}},
    {"ClienteQueAOrigemNaoTem",
     [](LojaPequena& l) {
         l.Venda("000003", "00099", Day(2014, 1, 4), 5);
         l.Lancamento("L3", "00099", "", Day(2014, 1, 4), 5, 2);
     },
     {},
     {},
     {{kVendas, "000003 (estabelecimento 01)", "deixada de fora", "cliente 00099 não está na origem"},
      {kContas, "L3 (cliente 00099, estabelecimento 01)", "deixada de fora",
       "cliente 00099 não está na origem"}}},
    // 000100 sorts first and takes the number: 100 gives no second header and no items to it.
    {"NumeroDeVendaReduzidoAoDeOutra",
     [](LojaPequena& l) {
         l.Venda("000100", "00012", Day(2014, 1, 4), 10);
         l.Venda("100", "00012", Day(2014, 1, 4), 20);
         l.Item("000100", "P1", 1, 10, Day(2014, 1, 4));
         l.Item("100", "P2", 2, 20, Day(2014, 1, 4));
         l.Lancamento("L3", "00012", "100", Day(2014, 1, 4), 20, 1);
     },
     {"H|1|100|12|10", "I|1|100|1|1|1|10"},
     {},
     {{kVendas, "100 (estabelecimento 01)", "deixada de fora",
       "o número 100 reduz-se ao da venda 000100 do estabelecimento 01"},
      {kItens, "venda 100, item P2 (fornecedor 0001, estabelecimento 01)", "deixada de fora",
       "o número 100 reduz-se ao da venda 000100 do estabelecimento 01"},
      {kContas, "L3 (cliente 00012, estabelecimento 01)", "deixada de fora",
       "a venda 100 reduz-se à venda 000100 do estabelecimento 01"}}},
    {"CabecalhoRepetido",
     [](LojaPequena& l) { l.Venda("000001", "00012", Day(2014, 1, 2), 30); },
     {},
     {},
     {{kVendas, "000001 (estabelecimento 01)", "repetida na origem", "venda já lida"}}},
    // The same number in another establishment: its own header, items and entry.
    {"MesmoNumeroEmOutroEstabelecimento",
     [](LojaPequena& l) {
         l.Produto("P1", 1, "02", 2);
         l.Venda("000001", "00013", Day(2014, 1, 2), 7, "02");
         l.Item("000001", "P1", 1, 7, Day(2014, 1, 2), "02");
         l.Lancamento("L3", "00013", "000001", Day(2014, 1, 2), 7, 1, "02");
     },
     {"H|2|1|13|7", "I|2|1|2|1|1|7", "R|13|2|000001|7|2|1", "P|3"},
     {"P|2"},
     {}},
};

TEST_P(VendasEstranhas, CostsThatRowAloneAndIsNamed) {
    Base();
    GetParam().odd(*this);
    RunAll();
    EXPECT_TRUE(Errors().empty());
    for (const ShownBox& b : boxes)
        EXPECT_NE(b.icon, TMsgIcon::None) << b.text.toStdString(); // no "Produto não encontrado"
    const Report report = LastReport();
    const QString text = ReportText(JobReports(Dir()).last());
    for (const char* step : {kVendas, kItens, kContas})
        EXPECT_TRUE(AddsUp(StepNamed(report, step))) << step;
    size_t lines = 0;
    for (const ReportLoss& l : report.losses)
        lines += l.step == kVendas || l.step == kItens || l.step == kContas;
    EXPECT_EQ(lines, GetParam().losses.size()) << text.toStdString();
    for (const Perda& p : GetParam().losses) {
        const ReportLoss* line = LossOf(report, p.step, p.key);
        ASSERT_TRUE(line) << p.key << " is missing from\n" << text.toStdString();
        EXPECT_EQ(line->situation, QString::fromUtf8(p.situation)) << p.key;
        EXPECT_TRUE(line->reason.startsWith(QString::fromUtf8(p.reason))) << line->reason.toStdString();
    }
    CloseForm();
    QStringList expected = DaBase();
    for (const QString& r : GetParam().removed)
        expected.removeOne(r);
    expected << GetParam().added;
    expected.sort();
    EXPECT_EQ(Destino(), expected);
}

INSTANTIATE_TEST_SUITE_P(Vendas, VendasEstranhas, ::testing::ValuesIn(kVendasEstranhas),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// After a complete run, a second one with the sales and the current account ticked writes nothing
// and names every row as already there.
TEST_F(LojaPequena, ASecondRunAfterACompleteOneWritesNothing) {
    Base();
    RunAll();
    RunSalesAndEntries();
    EXPECT_TRUE(boxes.empty());
    const Report second = LastReport();
    for (const char* step : {kVendas, kItens, kContas}) {
        const ReportStep& line = StepNamed(second, step);
        EXPECT_TRUE(AddsUp(line)) << step;
        EXPECT_EQ(line.migrated, 0) << step;
        EXPECT_EQ(line.alreadyThere, line.read) << step;
    }
    for (const ReportLoss& l : second.losses)
        EXPECT_EQ(l.situation, QString::fromUtf8("já no destino")) << l.key.toStdString();
    EXPECT_EQ(second.losses.size(), 7u);
    CloseForm();
    EXPECT_EQ(Destino(), DaBase());
}

namespace {
// A legacy amount beyond the money range ends a first run at a header or at an item; the row is
// fixed and a second run gives what one complete run gives.
struct Interrupcao {
    const char* name;
    const char* breaks;
    const char* fixes;
};

void PrintTo(const Interrupcao& i, std::ostream* os) {
    *os << i.name;
}

class SegundaExecucao : public LojaPequena, public ::testing::WithParamInterface<Interrupcao> {};
} // namespace

TEST_P(SegundaExecucao, FinishesWhatTheFirstLeft) {
    Base();
    Loja().Exec(GetParam().breaks);
    RunAll();
    ASSERT_EQ(Errors().size(), 1u);
    boxes.clear();
    Loja().Exec(GetParam().fixes);
    RunSalesAndEntries();
    EXPECT_TRUE(boxes.empty());
    const Report second = LastReport();
    for (const char* step : {kVendas, kItens, kContas})
        EXPECT_TRUE(AddsUp(StepNamed(second, step))) << step;
    CloseForm();
    EXPECT_EQ(Destino(), DaBase());
}

INSTANTIATE_TEST_SUITE_P(
    Vendas, SegundaExecucao,
    ::testing::Values(
        Interrupcao{"NoSegundoCabecalho",
                    "UPDATE LJ_VENDA SET VEN_VALOR_TOTAL = 999999999999999.999 WHERE VEN_CODIGO = '000002'",
                    "UPDATE LJ_VENDA SET VEN_VALOR_TOTAL = 10 WHERE VEN_CODIGO = '000002'"},
        Interrupcao{"NoSegundoItem", "UPDATE LJ_ITVEN SET ITV_QUANTIDADE = 1E300 WHERE ITV_CODIGO = 'P2'",
                    "UPDATE LJ_ITVEN SET ITV_QUANTIDADE = 2 WHERE ITV_CODIGO = 'P2'"}),
    [](const ::testing::TestParamInfo<Interrupcao>& info) { return std::string(info.param.name); });

// A legacy name the connection cannot carry (a UTF8 legacy file) does not end the sales: the
// customer codes are read alone, and the order of the customer step says whose a number is.
TEST_F(LojaPequena, ANameTheConnectionCannotCarryDoesNotEndTheSales) {
    Base();
    Loja().Exec("ALTER TABLE LJ_CLIEN DROP CLI_DESCRICAO");
    Loja().Exec("ALTER TABLE LJ_CLIEN ADD CLI_DESCRICAO VARCHAR(45) CHARACTER SET UTF8");
    Loja().Exec("UPDATE LJ_CLIEN SET CLI_DESCRICAO = CAST(x'C591' AS VARCHAR(4) CHARACTER SET UTF8)");
    Kelmor().Exec("INSERT INTO SCA_CLIENTE (CLI_CODIGO, CLI_NOME) VALUES (12, 'ANA')");
    Kelmor().Exec("INSERT INTO SCA_CLIENTE (CLI_CODIGO, CLI_NOME) VALUES (13, 'BIA')");
    RunSalesAndEntries();
    EXPECT_TRUE(Errors().empty());
    CloseForm();
    EXPECT_EQ(Destino(), DaBase());
}
