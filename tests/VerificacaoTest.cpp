// The check before a job's first write: a legacy file or a destination with one thing changed that
// the ticked steps cannot live with is found, named by file, table and column; a narrower column
// is a warning only; the plain files give nothing.
#include "Verificacao.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QFile>
#include <functional>

namespace {

// Declared ahead of its definition so that Edicao can take the fixture by reference, and the case
// table can hold edits that reach its helpers.
class Verificacao;
using Edicao = std::function<void(Verificacao&)>;

// One row of the table: the databases are optionally edited, the ticked steps are checked, and at
// most one finding and one warning are expected.
struct Caso {
    // Used both by PrintTo and as the generated test name, so it must be unique and use only
    // letters, digits and underscores.
    const char* nome = "";
    // Left empty, the files stay as the fixture made them; the test runs this only when it is set.
    Edicao edicao = {};
    QStringList etapas = {};
    QStringList impeditivo = {}; // what the one finding says, in order; none when empty
    QStringList aviso = {};      // what the one warning says, in order; none when empty
};

// Lets gtest show a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nome;
}

// Marks a database file read-only through an attachment of its own; none may be open on it.
void MarcarSomenteLeitura(const QString& path) {
    // The tag goes out as a char with a one-byte value of 1, which turns the read-only mode on.
    SetDatabaseSetting(path, static_cast<char>(isc_dpb_set_db_readonly), QByteArray(1, '\1'));
}

// A line holds these texts in this order.
bool Diz(const QString& linha, const QStringList& partes) {
    // The search restarts just past the end of the last match, so the parts must appear in order
    // and without overlapping. For "a, b, c", {"a", "c"} holds and {"c", "a"} does not.
    qsizetype at = 0;
    for (const QString& p : partes) {
        at = linha.indexOf(p, at);
        if (at < 0) return false;
        at += p.size();
    }
    return true;
}

// The using-declarations make the base's helpers public, so the lambdas in the case table, which
// sit outside the fixture, can call them.
class Verificacao : public MigrationTest, public ::testing::WithParamInterface<Caso> {
public:
    using MigrationTest::DetachHelpers;
    using MigrationTest::Kelmor;
    using MigrationTest::KelmorPath;
    using MigrationTest::Loja;
    using MigrationTest::LojaPath;
    using MigrationTest::Redeclare;
    // Adds a collection row to the legacy file under establishment '01'. The width and key cases
    // use these rows so the check has values to count.
    void Colecao(const QString& codigo, const QString& descricao) {
        Loja().Exec("INSERT INTO LJ_COLEC (COL_CODIGO, COL_CODIGO_ESTAB, COL_DESCRICAO) VALUES (?, '01', ?)",
                    {codigo, descricao});
    }
};

// These names must match the step names the check knows, since its messages quote them, as in
// "etapa Clientes".
const QStringList kTodas = {"Funcionários", "Clientes", "Fornecedores",
                            "Produtos",     "Vendas",   "Conta Corrente"};
const QString kMarca = "Colocar Fornecedor como MARCA";
const QString kCodigoBarra = "Importar somente Código de Barras";

TEST_P(Verificacao, FindsWhatTheStepsCannotLiveWithByFileTableAndColumn) {
    const Caso& c = GetParam();
    // Runs while the fixture's attachments are still open; edits that need the files closed detach
    // them first on their own.
    if (c.edicao) c.edicao(*this);
    // Closes the fixture's attachments so that the check opens every file itself.
    DetachHelpers();
    const TVerificacao v = Verificar(Form(), c.etapas);
    // Findings and warnings are joined so that one check covers every message: none may show a
    // name with the CDS_, TBL_ or IDX_ prefixes.
    const QString tudo = (v.impeditivos + v.avisos).join('\n');
    EXPECT_FALSE(tudo.contains("CDS_") || tudo.contains("TBL_") || tudo.contains("IDX_"))
        << tudo.toStdString();
    if (c.impeditivo.isEmpty()) {
        EXPECT_TRUE(v.impeditivos.isEmpty()) << tudo.toStdString();
    } else {
        // ASSERT rather than EXPECT, so that the [0] below never runs on an empty list.
        ASSERT_EQ(v.impeditivos.size(), 1) << tudo.toStdString();
        EXPECT_TRUE(Diz(v.impeditivos[0], c.impeditivo)) << v.impeditivos[0].toStdString();
        // The box text must say the job was not started, which the stem "iniciad" matches in
        // either gender, and it must quote the finding word for word.
        const QString caixa = TextoDaCaixa(v);
        EXPECT_TRUE(caixa.contains("não foi iniciad") && caixa.contains(v.impeditivos[0]))
            << caixa.toStdString();
    }
    if (c.aviso.isEmpty()) {
        EXPECT_TRUE(v.avisos.isEmpty()) << tudo.toStdString();
    } else {
        ASSERT_EQ(v.avisos.size(), 1) << tudo.toStdString();
        EXPECT_TRUE(Diz(v.avisos[0], c.aviso)) << v.avisos[0].toStdString();
    }
}

// Each edit changes one thing, and a steps list that doesn't use the changed object must give
// nothing, as TabelaLegadaDeEtapaDesmarcada shows.
const Caso kCasos[] = {
    {.nome = "ArquivosComuns", .etapas = kTodas},
    {.nome = "ArquivosComunsMarca", .etapas = {kMarca}},
    {.nome = "ArquivosComunsCodigoBarra", .etapas = {kCodigoBarra}},
    {.nome = "TabelaLegadaFaltando",
     .edicao = [](Verificacao& t) { t.Loja().Exec("DROP TABLE LJ_FUNC"); },
     .etapas = kTodas,
     .impeditivo = {"LOJA.GDB, tabela LJ_FUNC:", "falta a tabela", "etapa Funcionários"}},
    {.nome = "TabelaLegadaDeEtapaDesmarcada",
     .edicao = [](Verificacao& t) { t.Loja().Exec("DROP TABLE LJ_FUNC"); },
     .etapas = {"Clientes"}},
    {.nome = "ColunaLegadaFaltando",
     .edicao = [](Verificacao& t) { t.Loja().Exec("ALTER TABLE LJ_CLIEN DROP CLI_FONE2"); },
     .etapas = kTodas,
     .impeditivo = {"LOJA.GDB, tabela LJ_CLIEN, coluna CLI_FONE2:", "falta a coluna", "etapa Clientes",
                    "ALTER TABLE LJ_CLIEN ADD CLI_FONE2 VARCHAR(14)"}},
    {.nome = "ColunaLegadaSoComparada",
     .edicao = [](Verificacao& t) { t.Loja().Exec("ALTER TABLE LJ_ITVEN DROP ITV_DATA_EXCLUSAO"); },
     .etapas = {"Vendas"},
     .impeditivo = {"LOJA.GDB, tabela LJ_ITVEN, coluna ITV_DATA_EXCLUSAO:", "etapa Vendas"}},
    {.nome = "ColunaLegadaIlegivel",
     .edicao =
         [](Verificacao& t) {
             // The column is dropped and then added again as a binary BLOB, so the name stays but
             // its contents can no longer be read as text.
             t.Loja().Exec("ALTER TABLE LJ_CLIEN DROP CLI_MENSAGEM");
             t.Loja().Exec("ALTER TABLE LJ_CLIEN ADD CLI_MENSAGEM BLOB SUB_TYPE 0");
         },
     .etapas = {"Clientes"},
     .impeditivo = {"LOJA.GDB, tabela LJ_CLIEN, coluna CLI_MENSAGEM:", "BLOB SUB_TYPE 0", "como texto"}},
    {.nome = "ColunaDeDestinoFaltando",
     .edicao = [](Verificacao& t) { t.Kelmor().Exec("ALTER TABLE SCA_ITEMSAIDA DROP ISA_VLR_LIQUIDO"); },
     .etapas = kTodas,
     .impeditivo = {"KELMOR.FDB, tabela SCA_ITEMSAIDA, coluna ISA_VLR_LIQUIDO:", "falta a coluna",
                    "etapa Vendas grava"}},
    {.nome = "TabelaDeDestinoFaltandoNoComando",
     .edicao = [](Verificacao& t) { t.Kelmor().Exec("DROP TABLE SCA_CODIGOBARRAS"); },
     .etapas = {kCodigoBarra},
     .impeditivo = {"KELMOR.FDB, tabela SCA_CODIGOBARRAS:", "comando \"Importar somente Código de Barras\""}},
    {.nome = "GeradorFaltando",
     .edicao = [](Verificacao& t) { t.Kelmor().Exec("DROP SEQUENCE GEN_BAI_PK_BAIRRO"); },
     .etapas = {"Clientes"},
     .impeditivo = {"KELMOR.FDB, tabela SCA_BAIRRO, coluna BAI_PK_BAIRRO:", "GEN_BAI_PK_BAIRRO",
                    "CREATE SEQUENCE GEN_BAI_PK_BAIRRO"}},
    {.nome = "ColunaCalculada",
     .edicao =
         [](Verificacao& t) {
             // The plain column becomes a computed one, which cannot be written, so the Clientes
             // step cannot fill it.
             t.Kelmor().Exec("ALTER TABLE SCA_CLIENTE DROP CLI_ALTERADO");
             t.Kelmor().Exec("ALTER TABLE SCA_CLIENTE ADD CLI_ALTERADO COMPUTED BY ('S')");
         },
     .etapas = kTodas,
     .impeditivo = {"KELMOR.FDB, tabela SCA_CLIENTE, coluna CLI_ALTERADO:", "COMPUTED BY", "etapa Clientes"}},
    {.nome = "NotNullSemPadrao",
     .edicao =
         [](Verificacao& t) { t.Kelmor().Exec("ALTER TABLE SCA_MARCA ADD MAR_SITE VARCHAR(10) NOT NULL"); },
     .etapas = kTodas,
     .impeditivo = {"KELMOR.FDB, tabela SCA_MARCA, coluna MAR_SITE:", "NOT NULL sem valor padrão",
                    "etapa Produtos"}},
    // What fills itself is no finding: a default, or a trigger of the table that names the column.
    {.nome = "NotNullComPadrao",
     .edicao =
         [](Verificacao& t) {
             // Ticking the MARCA command as well shows that this path also accepts a NOT NULL
             // column that has a default.
             t.Kelmor().Exec("ALTER TABLE SCA_MARCA ADD MAR_SITE VARCHAR(10) DEFAULT 'N' NOT NULL");
         },
     .etapas = {"Produtos", kMarca}},
    {.nome = "NotNullPreenchidaPorGatilho",
     .edicao =
         [](Verificacao& t) {
             t.Kelmor().Exec("ALTER TABLE SCA_MARCA ADD MAR_SITE VARCHAR(10) NOT NULL");
             t.Kelmor().Exec("CREATE TRIGGER SCA_MARCA_BI FOR SCA_MARCA BEFORE INSERT AS BEGIN "
                             "NEW.MAR_SITE = 'N'; END");
         },
     .etapas = {"Produtos"}},
    {.nome = "DestinoSomenteLeitura",
     .edicao =
         [](Verificacao& t) {
             // MarcarSomenteLeitura needs no attachment open on the file, so the helpers are
             // detached first. The finding names the file and the gfix command that clears the
             // mode.
             t.DetachHelpers();
             MarcarSomenteLeitura(t.KelmorPath());
         },
     .etapas = kTodas,
     .impeditivo = {"KELMOR.FDB está marcado como somente leitura", "gfix -mode read_write"}},
    // A read-only legacy file is read as any other.
    {.nome = "LegadoSomenteLeitura",
     .edicao =
         [](Verificacao& t) {
             t.DetachHelpers();
             MarcarSomenteLeitura(t.LojaPath());
         },
     .etapas = kTodas},
    // A legacy file an old server wrote, restored: dialect 1, character set NONE; or its texts CHAR.
    {.nome = "LegadoDialeto1",
     .edicao =
         [](Verificacao& t) {
             t.DetachHelpers();
             // Recreates LOJA from the same schema in place, as dialect 1 with character set NONE;
             // neither a finding nor a warning may follow.
             CreateDatabase(t.LojaPath(), ":/schema/loja.sql", {.dialect = 1, .charset = "NONE"});
         },
     .etapas = kTodas},
    {.nome = "LegadoComTextosChar",
     .edicao =
         [](Verificacao& t) {
             t.DetachHelpers();
             // The same legacy schema is rebuilt with fixed-width texts. The barcode command is
             // ticked along with every step, so it reads these columns too.
             CreateDatabase(t.LojaPath(), ":/schema/loja.sql", {.fixedWidthTexts = true});
         },
     .etapas = kTodas + QStringList{kCodigoBarra}},
    {.nome = "LegadoAusente",
     .edicao = [](Verificacao& t) { QFile::remove(t.LojaPath()); },
     .etapas = {"Clientes"},
     .impeditivo = {"LOJA.GDB não pôde ser aberto"}},
    {.nome = "ColunaMaisEstreita",
     .edicao =
         [](Verificacao& t) {
             // MAR_DESCRICAO is narrowed to VARCHAR(10). "INVERNO" has 7 characters and fits,
             // while "PRIMAVERA VERAO 2020" (20) and "OUTONO INVERNO 2021" (19) do not, hence "2
             // valores". It is a warning, not a finding.
             t.Redeclare("SCA_MARCA", "MAR_DESCRICAO", "VARCHAR(10)");
             t.Colecao("1", "INVERNO");
             t.Colecao("2", "PRIMAVERA VERAO 2020");
             t.Colecao("3", "OUTONO INVERNO 2021");
         },
     .etapas = kTodas,
     .aviso = {"KELMOR.FDB, tabela SCA_MARCA, coluna MAR_DESCRICAO:", "VARCHAR(10)", "30 caracteres",
               "2 valores de LJ_COLEC.COL_DESCRICAO"}},
    // A key is read in 32 bits, and a SMALLINT key holds 16: what the generator has left.
    {.nome = "GeradorAlemDe32Bits",
     .edicao =
         [](Verificacao& t) { t.Kelmor().Exec("ALTER SEQUENCE GEN_SAI_PK_SAIDA RESTART WITH 3000000000"); },
     .etapas = kTodas,
     .impeditivo = {"KELMOR.FDB, tabela SCA_SAIDA, coluna SAI_PK_SAIDA:",
                    "GEN_SAI_PK_SAIDA está em 3000000000", "etapa Vendas"}},
    {.nome = "ChaveSmallintPertoDoFim",
     .edicao =
         [](Verificacao& t) {
             // The generator stands at 32765, and a SMALLINT tops out at 32767, so 2 keys remain.
             // That is fewer than the 3 collection rows added below, which the warning reports.
             t.Kelmor().Exec("ALTER SEQUENCE GEN_MAR_PK_MARCA RESTART WITH 32765");
             for (const char* codigo : {"1", "2", "3"})
                 t.Colecao(codigo, QString("COLECAO %1").arg(codigo));
         },
     .etapas = {"Produtos"},
     .aviso = {"KELMOR.FDB, tabela SCA_MARCA, coluna MAR_PK_MARCA:", "GEN_MAR_PK_MARCA está em 32765",
               "restam 2 chaves", "LJ_COLEC tem 3 linhas"}},
    {.nome = "TextoEmOutroConjunto",
     .edicao =
         [](Verificacao& t) { t.Redeclare("SCA_CLIENTE", "CLI_NOME", "VARCHAR(60) CHARACTER SET ASCII"); },
     .etapas = kTodas,
     .aviso = {"KELMOR.FDB, tabela SCA_CLIENTE, coluna CLI_NOME:", "ASCII", "recusado"}},
};

// Each test is named by the case's nome, which gives readable names such as
// Casos/Verificacao.Find…/ColunaMaisEstreita.
INSTANTIATE_TEST_SUITE_P(Casos, Verificacao, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
