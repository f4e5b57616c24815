// The supplier step on real databases: the supplier row, its address links and contacts, refused
// codes and the reopen of its set.
#include "TestSupport.h"

#include <QCheckBox>
#include <QDate>
#include <map>

namespace {
// Fixture for the supplier step. It seeds legacy supplier rows, reads destination rows back as
// text lines and runs the supplier step by itself.
class Fornecedores : public MigrationTest {
protected:
    // A legacy supplier: the columns the legacy table requires get plain values unless given.
    void Fornecedor(const QString& code, const QString& name, const std::map<QString, TValue>& more = {}) {
        // Defaults for the columns the legacy table needs. Because they are keyed by column name
        // in a map, the loop below can override any of them.
        std::map<QString, TValue> cols{{"FOR_CODIGO", code},
                                       {"FOR_DESCRICAO", name},
                                       {"FOR_ENDERECO", QString("RUA A, 10")},
                                       {"FOR_CIDADE", QString("BH")},
                                       {"FOR_BAIRRO", QString("CENTRO")},
                                       {"FOR_CEP", QString("30140071")},
                                       {"FOR_ESTADO", QString("MG")},
                                       {"FOR_INSCR_ESTADUAL", QString("")},
                                       {"FOR_DATA_INCLUSAO", Day(2012, 6, 1, 9, 15)}};
        // Each extra entry replaces a default or adds a column. For example, FOR_ESTADO "mg"
        // replaces "MG", and FOR_CNPJ is added.
        for (const auto& [c, v] : more)
            cols[c] = v;
        Loja().Insert("LJ_FORNE", {cols.begin(), cols.end()});
    }
    // Queries the destination database and returns one string per row. As the expectations show,
    // columns are joined by '|' and NULL is written as "NULL".
    QStringList Linhas(const QString& sql, const std::vector<TValue>& params = {}) {
        return Kelmor().Lines(sql, params);
    }
    void RunSuppliers() {
        // Only the supplier checkbox stays selected before the run starts.
        OnlySteps({Form().chk_Fornecedores});
        Run();
    }
};
} // namespace

TEST_F(Fornecedores, CompaniesAndPersonsGetTheirColumns) {
    Fornecedor("0012", " ACME LTDA ",
               {{"FOR_CNPJ", QString("12.345.678/0001-90")},
                {"FOR_INSCR_ESTADUAL", QString("062.123.456")},
                {"FOR_DESCRICAO_ABREVIADA", QString("  ACME")},
                {"FOR_ESTADO", QString("mg")}});
    // The code " 13" is stored as 13. Its 11-digit tax number makes the supplier a person, so the
    // state registration goes to FOR_RG with an issuer derived from the state, and an inclusion
    // date of 1899-12-30 becomes today's date.
    Fornecedor(" 13", "JOAO",
               {{"FOR_CNPJ", QString("123.456.789-01")},
                {"FOR_INSCR_ESTADUAL", QString(" MG-1.234 ")},
                {"FOR_DATA_INCLUSAO", Day(1899, 12, 30)}});
    // A blank name leaves no destination row and shows no message box, so only codes 12 and 13
    // appear below.
    Fornecedor("0014", "   ");
    RunSuppliers();
    EXPECT_TRUE(boxes.empty());
    CloseForm();
    // For the company, the code loses its leading zeros, the name and fantasy name are trimmed,
    // punctuation is stripped from the tax and registration numbers, and the state keeps its lower
    // case. The 14 digits give type J.
    EXPECT_EQ(
        Linhas(
            "SELECT FOR_CODIGO, FOR_NOME, FOR_NOME_FANTASIA, FOR_UF_INSCRICAO_ESTADUAL, FOR_CNPJ_CIC, "
            "FOR_TIPO, "
            "FOR_INSCRICAO_ESTADUAL, FOR_RG, FOR_ORGAO_EMISSAO_RG, FOR_ATIVO, "
            "CAST(FOR_DT_NASCIMENTO_FUNDACAO AS VARCHAR(24)), CAST(FOR_DT_INCLUSAO AS VARCHAR(24)), "
            "CAST(CAST(FOR_HR_INCLUSAO AS DATE) AS VARCHAR(10)), FOR_CODIGO_TIPO, FOR_CODIGO_TIPOTRIBUTARIO, "
            "FOR_UTILIZACAO_INTERNA || FOR_PAGTO_SUSPENSO || FOR_MICRO_EMPRESA || FOR_TRANSPORTADORA, "
            "FOR_CODIGO_USUARIO_INC, FOR_DT_ULTIMA_COMPRA FROM SCA_FORNECEDOR ORDER BY 1"),
        (QStringList{"12|ACME LTDA|ACME|mg|12345678000190|J|062123456|NULL|NULL|S|1899-12-30 00:00:00.0000|"
                     "2012-06-01 09:15:00.0000|1899-12-30|2|1|NNNN|0|NULL",
                     "13|JOAO||MG|12345678901|F|NULL|MG-1.234|SSPMG|S|1899-12-30 00:00:00.0000|" +
                         QDate::currentDate().toString("yyyy-MM-dd") +
                         " 00:00:00.0000|1899-12-30|2|1|NNNN|0|NULL"}));
}

TEST_F(Fornecedores, PlaceholderTaxNumbersAreClearedButStillCount) {
    // Each case holds the tax number given, the text expected in FOR_CNPJ_CIC (nullptr meaning
    // NULL) and the expected FOR_TIPO. All-zero and repeated-digit numbers are cleared, but their
    // length still picks the type. The 12-digit zeros are kept.
    const std::vector<std::tuple<TValue, const char*, const char*>> casos{
        {QString("000.000.000-00"), nullptr, "F"},
        {QString("00000000000000"), nullptr, "J"},
        {QString("11111111111111"), nullptr, "J"},
        {QString("000000000000"), "000000000000", "J"},
        {QString(""), "", "F"},
        {TValue{}, "", "F"}};
    // Codes 1 to 6 follow the order of the cases, so ORDER BY FOR_CODIGO lines the results up with
    // esperado.
    int code = 0;
    for (const auto& [cnpj, gravado, tipo] : casos)
        Fornecedor(QString::number(++code), "F", {{"FOR_CNPJ", cnpj}});
    RunSuppliers();
    QStringList esperado;
    for (const auto& [cnpj, gravado, tipo] : casos)
        esperado << QString(gravado ? gravado : "NULL") + "|" + tipo;
    EXPECT_EQ(Linhas("SELECT FOR_CNPJ_CIC, FOR_TIPO FROM SCA_FORNECEDOR ORDER BY FOR_CODIGO"), esperado);
}

TEST_F(Fornecedores, EachSupplierGetsTwoLinksAndItsNonBlankContacts) {
    // Phone, e-mail, fax and contact name map to contact types 1, 3, 2 and 7. The blank phone of
    // supplier 2 gives no contact, and its apostrophe becomes a space.
    Fornecedor("1", "A", {{"FOR_FONE", QString("3333-4444")}, {"FOR_EMAIL", QString(" Vendas@Acme.com ")}});
    Fornecedor("2", "B",
               {{"FOR_FONE", QString("   ")},
                {"FOR_FAX", QString("5555")},
                {"FOR_CONTATO", QString("d'Ávila")},
                {"FOR_ENDERECO", QString("  ")}});
    RunSuppliers();
    CloseForm();
    // A supplier contact keeps its case; the e-mail is trimmed.
    EXPECT_EQ(
        Linhas("SELECT CFO_CODIGO_FORNECEDOR, CFO_CODIGO_TIPO_CONTATO, CFO_NOME FROM SCA_CONTATOFORNECEDOR "
               "ORDER BY CFO_PK_CONTATOFORNECEDOR"),
        (QStringList{"1|1|3333-4444", "1|3|Vendas@Acme.com", "2|2|5555", "2|7|d Ávila"}));
    // The address splits at the comma into street and number. A blank address becomes "." and
    // "S/N". Each supplier gets one RES link and one COB link to the same address.
    EXPECT_EQ(Linhas("SELECT EFO_CODIGO_FORNECEDOR, EFO_CODIGO_TIPO, ECO_ENDERECO, EFO_NUMERO FROM "
                     "SCA_ENDERECOFORNECEDOR JOIN SCA_ENDERECOCORREIO ON ECO_PK_ENDERECOCORREIO = "
                     "EFO_CODIGO_END_CORREIO ORDER BY EFO_PK_ENDERECOFORNECEDOR"),
              (QStringList{"1|RES|RUA A|10", "1|COB|RUA A|10", "2|RES|.|S/N", "2|COB|.|S/N"}));
}

TEST_F(Fornecedores, ARefusedSupplierGetsNoLinksOrContactsAndACodeThatIsNoNumberFailsAlone) {
    // A destination row with code 5 already exists, so legacy supplier 5 is refused.
    Kelmor().Exec("INSERT INTO SCA_FORNECEDOR (FOR_CODIGO, FOR_NOME) VALUES (5, 'JA EXISTE')");
    Fornecedor("007", "PRIMEIRO", {{"FOR_FONE", QString("1")}});
    Fornecedor("5", "CINCO", {{"FOR_FONE", QString("2")}});
    // "7" reads as the same code as "007", so it is refused after PRIMEIRO is stored. Its phone
    // and its address are not written.
    Fornecedor("7", "SEGUNDO", {{"FOR_FONE", QString("3")}, {"FOR_ENDERECO", QString("RUA Z, 1")}});
    Fornecedor("8", "OITO", {{"FOR_FONE", QString("4")}});
    // X has no digits and Y1 mixes a letter with a digit. Each fails alone, giving the two
    // failures counted in the report, while the refusals are 5 and the second 7.
    Fornecedor("X", "SEM DIGITOS");
    Fornecedor("Y1", "LETRA E DIGITO");
    Fornecedor("Z", "DEPOIS");
    // Surrounding spaces are set on the code after the insert. The step trims them and stores
    // supplier 9.
    Loja().Exec("UPDATE LJ_FORNE SET FOR_CODIGO = ' 9 ' WHERE FOR_CODIGO = 'Z'");
    RunSuppliers();
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Form().Recusas.Count("SCA_FORNECEDOR"), 2);
    CloseForm();
    EXPECT_EQ(Linhas("SELECT FOR_CODIGO, FOR_NOME FROM SCA_FORNECEDOR ORDER BY 1"),
              (QStringList{"5|JA EXISTE", "7|PRIMEIRO", "8|OITO", "9|DEPOIS"}));
    EXPECT_EQ(Linhas("SELECT EFO_CODIGO_FORNECEDOR, COUNT(*) FROM SCA_ENDERECOFORNECEDOR GROUP BY 1"),
              (QStringList{"7|2", "8|2", "9|2"}));
    EXPECT_EQ(Linhas("SELECT CFO_CODIGO_FORNECEDOR, CFO_NOME FROM SCA_CONTATOFORNECEDOR ORDER BY 1"),
              (QStringList{"7|1", "8|4"}));
    // Suppliers 7, 8 and 9 share "RUA A, 10", which is stored once.
    EXPECT_EQ(Kelmor().Count("SCA_ENDERECOCORREIO"), 1); // RUA Z was not registered
    const Report report = ReadReport(JobReports(Dir()).value(0));
    EXPECT_TRUE(AddsUp(StepNamed(report, "Fornecedores")));
    EXPECT_EQ(StepNamed(report, "Fornecedores").failed, 2);
    ASSERT_TRUE(LossOf(report, "Fornecedores", "Y1"));
    EXPECT_EQ(LossOf(report, "Fornecedores", "Y1")->reason, "código inválido: FOR_CODIGO = 'Y1'");
}

TEST_F(Fornecedores, The501stSupplierReopensTheSet) {
    for (int i = 1; i <= 502; ++i)
        Fornecedor(QString::number(i), "F");
    RunSuppliers();
    // 502 rows pass through the set, which holds a single record after the run. Every supplier and
    // its two links are still written: 502 × 2 = 1004.
    EXPECT_EQ(Form().CDS_FORNECEDOR.RecordCount(), 1);
    EXPECT_EQ(Kelmor().Count("SCA_FORNECEDOR"), 502);
    EXPECT_EQ(Kelmor().Count("SCA_ENDERECOFORNECEDOR"), 1004);
}
