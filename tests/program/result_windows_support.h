#pragma once

// Problems set up as a user leaves them before a solve that opens result windows beside its own:
// reports, graphs and a result table.

#include "deq/frmDEQ.h"
#include "nle/frmNLE.h"
#include "platform/Grid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

// x^2 - 2 = 0 searched over [-3, 3] with its graph asked for: the solve opens a report, then a
// graph.
inline void ask_range_search_with_graph(kes::frmNLE& nle)
{
    nle.grdRoots->setTextMatrix(1, 1, QStringLiteral("f(x) = x^2 - 2"));
    nle.grdRoots->setTextMatrix(1, 2, QStringLiteral("1"));
    nle.update_num_vars();
    nle.txtnle_min_ini_guess->setText(QStringLiteral("-3"));
    nle.txtnle_max_ini_guess->setText(QStringLiteral("3"));
    nle.chkGraph->setChecked(true);
}

// The second sample problem with its table, graph and report asked for: the integration opens a
// table, a graph and a report, in that order.
inline void ask_integration_with_every_output(kes::frmDEQ& deq)
{
    deq.mnuSample2_Click();
    deq.chkTable->setChecked(true);
    deq.chkGraph->setChecked(true);
    deq.chkReport->setChecked(true);
}

// A data table file of readings y along a line in x.
inline constexpr char kLineReadingsTable[] =
    "Readings\r\n8  2 \r\nx\ty\r\n1\t2.1\r\n2\t3.9\r\n3\t6.2\r\n4\t7.8\r\n5\t10.1\r\n6\t12.2\r\n7\t13.8\r\n"
    "8\t16.1\r\n*\r\ny = a*x + b\r\na=1\tb=1\r\n";
