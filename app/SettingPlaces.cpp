#include "app/SettingPlaces.h"

namespace kes {

namespace {

// The residual tolerances of the nonlinear solvers are shares of the size of each equation's terms.
constexpr char kToleranceFHelp[] =
    "Tolerance F is relative: a residual is within it when it is less than this share of the size of "
    "its equation's terms at the point (the magnitudes the equation adds up), and never less than their "
    "rounding is asked. An equation in other units (SI or micro-units, terms of 1e22 or 1e-9) is judged alike.";
constexpr char kTotalToleranceFHelp[] =
    "Tolerance total F is relative: the residuals, each as a share of the size of its equation's terms at "
    "the point (the magnitudes the equation adds up), added together. An equation in other units is judged "
    "alike.";
constexpr char kConvergenceToleranceHelp[] =
    "The convergence tolerance is relative: the step against each unknown's own size, and every residual "
    "within ten times this share of the size of its equation's terms.";

// Every node is added as the last child of its parent, in this order.
constexpr SettingsNode kTree[] = {
    {"", "General", "General", SettingsNodeKind::Category},
    {"General", "general_show_status_bar", "Show status bar", SettingsNodeKind::Joined},
    {"General", "general_show_background_pictures", "Show background pictures", SettingsNodeKind::Joined},
    {"", "Data Table", "Data table", SettingsNodeKind::Category},
    {"Data Table", "table_cols", "Initial # Columns", SettingsNodeKind::Joined},
    {"Data Table", "table_rows", "Initial # Rows", SettingsNodeKind::Joined},
    {"", "Graph", "Graph", SettingsNodeKind::Category},
    {"Graph", "Graph_ver_gridline", "Use vertical gridlines", SettingsNodeKind::Joined},
    {"Graph", "Graph_hor_gridline", "Use horizontal gridlines", SettingsNodeKind::Joined},
    {"Graph", "Graph_default_marker_size", "Default marker size ", SettingsNodeKind::Joined},
    {"Graph", "Graph_default_title", "Default title ", SettingsNodeKind::Joined},
    {"Graph", "Graph_default_sub_title", "Default sub title ", SettingsNodeKind::Joined},
    {"Graph", "Graph_query_unload_save", "Query for save on close ", SettingsNodeKind::Joined},
    {"", "NLE", "Nonlinear equations", SettingsNodeKind::Category},
    {"NLE", "Fast Newton", "Fast Newton", SettingsNodeKind::Category},
    {"Fast Newton", "mnewt_tolx", "Tolerance total x = ", SettingsNodeKind::Direct},
    {"Fast Newton", "mnewt_tolf", "Tolerance total f = ", SettingsNodeKind::Direct, kTotalToleranceFHelp},
    {"Fast Newton", "mnewt_n", "N Trial = ", SettingsNodeKind::Direct},
    {"NLE", "Safe Newton", "Safe Newton", SettingsNodeKind::Category},
    {"Safe Newton", "newt_MAXITS", "Max # of iterations = ", SettingsNodeKind::Direct},
    {"Safe Newton", "newt_TOLF", "Tolerance f = ", SettingsNodeKind::Direct, kToleranceFHelp},
    {"Safe Newton", "newt_TOLMIN", "Tolerance min = ", SettingsNodeKind::Direct},
    {"Safe Newton", "newt_TOLX", "Tolerance x = ", SettingsNodeKind::Direct},
    {"NLE", "Safe Broydn", "Safe Broydn", SettingsNodeKind::Category},
    {"Safe Broydn", "broydn_MAXITS", "Max # of iterations = ", SettingsNodeKind::Direct},
    {"Safe Broydn", "broydn_EPS", "eps = ", SettingsNodeKind::Direct},
    {"Safe Broydn", "broydn_TOLF", "Tolerance f = ", SettingsNodeKind::Direct, kToleranceFHelp},
    {"Safe Broydn", "broydn_TOLX", "Tolerance x = ", SettingsNodeKind::Direct},
    {"Safe Broydn", "broydn_TOLMIN", "Tolerance min = ", SettingsNodeKind::Direct},
    {"NLE", "Constr_NLE", "Constr NLE", SettingsNodeKind::Category},
    {"Constr_NLE", "cnle_tol", "Convergence tolerance = ", SettingsNodeKind::Direct, kConvergenceToleranceHelp},
    {"Constr_NLE", "cnle_maxiter", "Maximum number of iterations = ", SettingsNodeKind::Direct},
    {"", "DEQ", "Ordinary differential equations", SettingsNodeKind::Category},
    {"DEQ", "RKF45", "RKF45", SettingsNodeKind::Category},
    {"RKF45", "RKF45_h", "Initial step size", SettingsNodeKind::Joined},
    {"RKF45", "RKF45_tetol", "Truncation error tolerance", SettingsNodeKind::Joined},
    {"DEQ", "RKF56", "RKF56", SettingsNodeKind::Category},
    {"RKF56", "RKF56_h", "Initial step size", SettingsNodeKind::Joined},
    {"RKF56", "RKF56_tetol", "Truncation error tolerance", SettingsNodeKind::Joined},
    {"DEQ", "BS", "BS", SettingsNodeKind::Category},
    {"BS", "BS_eps", "Indep variable accuracy", SettingsNodeKind::Joined},
    {"BS", "BS_h1", "Initial step size", SettingsNodeKind::Joined},
    {"BS", "BS_hmin", "Minimum allowed stepsize", SettingsNodeKind::Joined},
    {"DEQ", "Stiff", "Stiff", SettingsNodeKind::Category},
    {"Stiff", "Stiff_eps", "Indep variable accuracy", SettingsNodeKind::Joined},
    {"Stiff", "Stiff_h1", "Initial step size", SettingsNodeKind::Joined},
    {"Stiff", "Stiff_hmin", "Minimum allowed stepsize", SettingsNodeKind::Joined},
    {"DEQ", "Stiff_BS", "Stiff-BS", SettingsNodeKind::Category},
    {"Stiff_BS", "StiffBS_eps", "Indep variable accuracy", SettingsNodeKind::Joined},
    {"Stiff_BS", "StiffBS_h1", "Initial step size / range", SettingsNodeKind::Joined},
    {"Stiff_BS", "StiffBS_hmin", "Minimum allowed stepsize / range", SettingsNodeKind::Joined},
    {"DEQ", "deq_Intermediate_data_points", "Intermediate data points", SettingsNodeKind::Joined},
    {"", "REG", "Regression", SettingsNodeKind::Category},
    {"REG", "Nonlinear", "Nonlinear", SettingsNodeKind::Category},
    {"Nonlinear", "mrqmin", "mrqmin", SettingsNodeKind::Category},
    {"mrqmin", "nonlinearreg_maxiter", "Max # iterations", SettingsNodeKind::Joined},
    {"mrqmin", "nonlinearreg_tol", "Tolerance", SettingsNodeKind::Joined},
    {"Nonlinear", "LM", "LM", SettingsNodeKind::Category},
    {"LM", "nonlinearreg_lm_maxiter", "Max # iterations", SettingsNodeKind::Joined},
};

const SettingsNode* node_of(const QString& key)
{
    for (const SettingsNode& node : kTree)
        if (key == QLatin1String(node.key)) return &node;
    return nullptr;
}

}  // namespace

std::span<const SettingsNode> settings_tree() { return kTree; }

QString setting_help(const QString& key)
{
    const SettingsNode* setting = node_of(key);
    return setting && setting->help ? QString::fromLatin1(setting->help) : QString();
}

QString setting_place(const QString& key)
{
    const SettingsNode* setting = node_of(key);
    if (!setting || setting->kind == SettingsNodeKind::Category) return {};
    // A caption that ends in " = " shows the value right after it: the quotes leave that out.
    QString caption = QLatin1String(setting->text).trimmed();
    if (caption.endsWith(u'=')) caption = caption.chopped(1).trimmed();
    QString path;
    for (const SettingsNode* category = node_of(QLatin1String(setting->parent)); category;
         category = *category->parent ? node_of(QLatin1String(category->parent)) : nullptr)
        path = QLatin1String(category->text) + (path.isEmpty() ? QString() : QStringLiteral(" > ") + path);
    return u'"' + caption + QStringLiteral("\" under ") + path + QStringLiteral(" in File > Setup");
}

}  // namespace kes
