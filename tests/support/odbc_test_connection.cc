/*
 * Owns a unixODBC environment and connection handle, connects with a FreeTDS connect string built
 * from a Login, and runs SQL through OdbcStatement. Exec and Query both read every result of a
 * request so that late errors surface, and Scalar narrows Query to one value. Each ODBC return
 * code passes through Check, which throws on failure. connected_ records whether the session is
 * live so that the destructor and Disconnect end it only once.
 */
#include "odbc_test_connection.h"

#include <stdexcept>

namespace standin_test {
namespace {

OdbcHandle<SQL_HANDLE_ENV> MakeEnvironment() {
  OdbcHandle<SQL_HANDLE_ENV> env(SQL_NULL_HANDLE);
  // ODBC requires the version attribute on an environment before any connection handle is
  // allocated from it.
  Check(SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0),
        SQL_HANDLE_ENV, env.get(), "SQLSetEnvAttr");
  return env;
}

}  // namespace

std::string OdbcTestConnection::ConnectionString(int port, const Login& login) {
  std::string text = "Driver=FreeTDS;Server=127.0.0.1;Port=" + std::to_string(port) +
                     (login.integrated ? ";Trusted_Connection=Yes"
                                       : ";UID=" + login.user + ";PWD=" + login.password);
  if (!login.database.empty()) text += ";Database=" + login.database;
  return text + ";TDS_Version=7.4;ClientCharset=UTF-8";
}

OdbcTestConnection::OdbcTestConnection(int port, const Login& login)
    : env_(MakeEnvironment()), dbc_(env_.get()) {
  std::string text = ConnectionString(port, login);
  SQLSMALLINT out_length = 0;
  Check(SQLDriverConnect(dbc_.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                         nullptr, 0, &out_length, SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, dbc_.get(), "SQLDriverConnect");
  // Set only after a successful connect; a throwing constructor never runs the destructor anyway.
  connected_ = true;
}

OdbcTestConnection::~OdbcTestConnection() {
  // A failed disconnect here is ignored, since a destructor must not throw.
  if (connected_) SQLDisconnect(dbc_.get());
}

OdbcStatement OdbcTestConnection::Statement() {
  return OdbcStatement(dbc_.get());
}

void OdbcTestConnection::Exec(std::string_view sql, std::vector<SqlParam> params) {
  OdbcStatement statement = Statement();
  statement.ExecDirect(sql, std::move(params));
  statement.AllResults();
}

ResultSet OdbcTestConnection::Query(std::string_view sql, std::vector<SqlParam> params) {
  OdbcStatement statement = Statement();
  statement.ExecDirect(sql, std::move(params));
  std::vector<ResultSet> results = statement.AllResults();
  // A request of statements that return no rows, such as DDL, ends here.
  if (results.empty()) throw std::runtime_error("no result set from: " + std::string(sql));
  return std::move(results.front());
}

std::optional<std::string> OdbcTestConnection::Scalar(std::string_view sql,
                                                      std::vector<SqlParam> params) {
  ResultSet result = Query(sql, std::move(params));
  if (result.rows.empty()) throw std::runtime_error("no row from: " + std::string(sql));
  // The front of the first row is its first column.
  return result.rows.front().front();
}

void OdbcTestConnection::SetAutocommit(bool on) {
  Check(SQLSetConnectAttr(dbc_.get(), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                          SQL_IS_UINTEGER),
        SQL_HANDLE_DBC, dbc_.get(), "SQLSetConnectAttr");
}

void OdbcTestConnection::Commit() {
  Check(SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_COMMIT), SQL_HANDLE_DBC, dbc_.get(),
        "SQLEndTran");
}

void OdbcTestConnection::Rollback() {
  Check(SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_ROLLBACK), SQL_HANDLE_DBC, dbc_.get(),
        "SQLEndTran");
}

int OdbcTestConnection::Spid() {
  // value() throws std::bad_optional_access if the server returns NULL.
  return std::stoi(Scalar("SELECT @@SPID").value());
}

void OdbcTestConnection::Disconnect() {
  if (!connected_) return;
  // Cleared before the call, so a throwing SQLDisconnect is not retried by the destructor.
  connected_ = false;
  Check(SQLDisconnect(dbc_.get()), SQL_HANDLE_DBC, dbc_.get(), "SQLDisconnect");
}

}  // namespace standin_test
