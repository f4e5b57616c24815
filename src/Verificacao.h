#pragma once
// The check a job makes before its first write: what its steps read of the legacy file and write
// into the destination, against what both files declare in their system tables. It only reads.

#include <QString>
#include <QStringList>

class Tfrm_Importacao;

struct TVerificacao {
    QString tarefa; // the run ("REALIZAR IMPORTAÇÃO") or the command, as its button reads
    // What stops the job: each line names the file, the table and the column, and what to do.
    QStringList impeditivos;
    // What the job survives, for the head of its report: narrower columns, with how many legacy
    // values will not fit where that was counted.
    QStringList avisos;
    bool Impede() const { return !impeditivos.isEmpty(); }
};

// Checks what these steps need: the captions of the ticked step boxes of the run ("Funcionários",
// "Clientes", "Fornecedores", "Produtos", "Vendas", "Conta Corrente"; none ticked is a run that only
// reads its base date), or one command's caption ("Colocar Fornecedor como MARCA", "Importar
// somente Código de Barras"). Connects a disconnected file; a file that does not open is a finding.
TVerificacao Verificar(Tfrm_Importacao& f, const QStringList& etapas);

// The one box that tells the operator why the job did not start: a heading, then every finding.
QString TextoDaCaixa(const TVerificacao& v);
