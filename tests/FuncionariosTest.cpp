// The employee step on real databases: names made unique, passwords, the fixed profile, and what
// a failing employee leaves behind.
#include "TestSupport.h"

#include <QCheckBox>

namespace {
// Fixture for the employee step. It adds legacy employees to LJ_FUNC and existing employees to the
// destination, then reads one stored employee back.
class Funcionarios : public MigrationTest {
protected:
    // Every employee belongs to establishment '01'. The password defaults to "senha", so only the
    // password test passes blanks.
    void Employee(const QString& code, const TValue& name, const TValue& password = QString("senha")) {
        Loja().Exec("INSERT INTO LJ_FUNC (FUN_CODIGO, FUN_CODIGO_ESTAB, FUN_DESCRICAO, FUN_SENHA) VALUES (?, "
                    "'01', ?, ?)",
                    {code, name, password});
    }
    void Existing(int code, const QString& name, const QString& nickname) {
        Kelmor().Exec(
            "INSERT INTO SCA_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_APELIDO, FUN_SENHA, FUN_VENDEDOR, "
            "FUN_OPERADOR_ECF) VALUES (?, ?, ?, 'x', 'S', 'N')",
            {int64_t(code), name, nickname});
    }
    // The columns come back in this order: name, nickname, password, seller, active, commission,
    // master company, purchase limit, address. An empty row means no employee has that code.
    TRow Stored(int code) {
        auto rows =
            Kelmor().Rows("SELECT FUN_NOME, FUN_APELIDO, FUN_SENHA, FUN_VENDEDOR, FUN_ATIVO, "
                          "FUN_CALCULA_COMISSAO, FUN_CODIGO_EMPRESA_MASTER, FUN_LIMITE_COMPRA, FUN_ENDERECO "
                          "FROM SCA_FUNCIONARIO WHERE FUN_CODIGO = ?",
                          {int64_t(code)});
        return rows.empty() ? TRow{} : rows[0];
    }
    void RunEmployeesOnly() {
        OnlySteps({Form().chk_Funcionarios});
        Run();
    }
};
} // namespace

// A repeated name gets the legacy code without leading zeros appended. The code is appended again
// while the result still matches a stored name or nickname.
TEST_F(Funcionarios, NamesAreMadeUniqueAgainstNamesAndNicknames) {
    Employee("001", "MARIA");
    Employee("002", "MARIA");
    Employee("010", "  ANA  ");
    Employee("015", "JOSE");
    Employee("020", "   ");
    Existing(900, "Maria", "Maria"); // another case: the exact search does not find it
    Existing(901, "JOSE", "JOSE015");
    // A name longer than the nickname column is compared whole: it equals no stored nickname,
    // not even one that holds its first 15 characters.
    Existing(902, "OUTRA", "MARIA APARECIDA");
    Employee("030", "MARIA APARECIDA SOUZA");
    RunEmployeesOnly();
    EXPECT_TRUE(Errors().empty());
    CloseForm();
    EXPECT_EQ(Str(Stored(1)[0]), "MARIA");
    EXPECT_EQ(Str(Stored(1)[1]), "MARIA");
    // The second MARIA clashes with the first one stored, so both her name and nickname become
    // MARIA002.
    EXPECT_EQ(Str(Stored(2)[0]), "MARIA002");
    EXPECT_EQ(Str(Stored(2)[1]), "MARIA002");
    EXPECT_EQ(Str(Stored(10)[0]), "ANA");
    // JOSE is a name (JOSE015) and JOSE015 a nickname (JOSE015015).
    EXPECT_EQ(Str(Stored(15)[0]), "JOSE015015");
    EXPECT_EQ(Str(Stored(15)[1]), "JOSE015015");
    // A blank name leaves no row for code 20.
    EXPECT_TRUE(Stored(20).empty());
    EXPECT_EQ(Str(Stored(30)[0]), "MARIA APARECIDA SOUZA");
    EXPECT_EQ(Str(Stored(30)[1]), "MARIA APARECIDA");
    // 8 = the 3 existing rows + the 5 employees stored (1, 2, 10, 15, 30).
    EXPECT_EQ(Kelmor().Count("SCA_FUNCIONARIO"), 8);
    // The fixed profile, and the columns the step leaves alone stay NULL.
    TRow maria = Stored(1);
    EXPECT_EQ(Str(maria[3]), "S");
    EXPECT_EQ(Str(maria[4]), "S");
    EXPECT_EQ(Str(maria[5]), "I");
    EXPECT_EQ(Int(maria[6]), 1);
    EXPECT_EQ(Num(maria[7]), 0);
    EXPECT_TRUE(IsNull(maria[8]));
}

TEST_F(Funcionarios, BlankPasswordsBecomeTheCodeAndLongNamesAreCut) {
    // Empty, NULL and all-space passwords become the code without leading zeros. A non-blank
    // password is kept with its spaces.
    Employee("007", "PEDRO", QString(""));
    Employee("008", "PAULO", TValue{});
    Employee("009", "LUCAS", QString("   "));
    Employee("011", "MARCOS", QString(" ab1 "));
    Employee("012", "ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters: nickname holds 15
    RunEmployeesOnly();
    CloseForm();
    EXPECT_EQ(Str(Stored(7)[2]), "7");
    EXPECT_EQ(Str(Stored(8)[2]), "8");
    EXPECT_EQ(Str(Stored(9)[2]), "9");
    EXPECT_EQ(Str(Stored(11)[2]), " ab1 ");
    EXPECT_EQ(Str(Stored(12)[0]), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(Str(Stored(12)[1]), "ABCDEFGHIJKLMNO");
}

TEST_F(Funcionarios, AnInvalidCodeFailsItsEmployeeAloneAndTheRunGoesOn) {
    Employee("001", "ANA");
    // "12A" and the blank code each fail. Only one box is shown, counting the 2 failures of
    // LJ_FUNC, and ANA and CARLA are still stored.
    Employee("12A", "BRUNO");
    Employee("  ", "DIANA");
    Employee("200", "CARLA");
    RunEmployeesOnly();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("LJ_FUNC: 2")) << boxes[0].text.toStdString();
    CloseForm();
    EXPECT_EQ(Kelmor().Lines("SELECT FUN_CODIGO, FUN_NOME FROM SCA_FUNCIONARIO ORDER BY 1"),
              (QStringList{"1|ANA", "200|CARLA"}));
    const Report report = ReadReport(JobReports(Dir()).value(0));
    EXPECT_EQ(StepNamed(report, "Funcionários").failed, 2);
    ASSERT_TRUE(LossOf(report, "Funcionários", "12A"));
    EXPECT_EQ(LossOf(report, "Funcionários", "12A")->reason, "código inválido: FUN_CODIGO = '12A'");
}

TEST_F(Funcionarios, AnExistingCodeIsRefusedAloneAndASecondRunFindsTheOthersThere) {
    Employee("001", "ANA");
    Employee("002", "BRUNO");
    Employee("003", "CARLA");
    Employee("004", "ANA"); // stored as ANA004
    // Code 2 already exists, so BRUNO's insert breaks the key and he alone is refused. The count
    // of 4 is OUTRO plus employees 1, 3 and 4.
    Existing(2, "OUTRO", "OUTRO");
    RunEmployeesOnly();
    EXPECT_TRUE(Errors().empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("PRIMARY or UNIQUE KEY")) << boxes[0].text.toStdString();
    EXPECT_EQ(Kelmor().Count("SCA_FUNCIONARIO"), 4);
    // The second run leaves the employees it stored as they are, and refuses BRUNO again.
    boxes.clear();
    // Runs again on the same open form without choosing steps again.
    Run();
    EXPECT_TRUE(Errors().empty());
    ASSERT_EQ(boxes.size(), 1u);
    CloseForm();
    EXPECT_EQ(Kelmor().Lines("SELECT FUN_CODIGO, FUN_NOME FROM SCA_FUNCIONARIO ORDER BY 1"),
              (QStringList{"1|ANA", "2|OUTRO", "3|CARLA", "4|ANA004"}));
    const Report report = ReadReport(boxes[0].report);
    const ReportStep& etapa = StepNamed(report, "Funcionários");
    EXPECT_EQ(etapa.refused, 1);
    // The three employees stored by the first run are counted as already there and not migrated
    // again. The loss for 004 is found by its legacy code.
    EXPECT_EQ(etapa.alreadyThere, 3);
    EXPECT_EQ(etapa.migrated, 0);
    ASSERT_TRUE(LossOf(report, "Funcionários", "004"));
    EXPECT_EQ(LossOf(report, "Funcionários", "004")->situation, "já no destino");
}
