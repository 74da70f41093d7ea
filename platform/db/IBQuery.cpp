/*
 * Turns a query's SQL lines into the text it sends and its named parameters, and parses the text
 * again only when both the lines and the joined text differ from the last parse.
 */
#include "IBQuery.h"

#include "SqlText.h"

QString TIBQuery::sqlText() const { return SqlText::join(SQL); }

TParams& TIBQuery::params() {
  // Equal lines skip the join, but empty SQL always joins again.
  if (SQL == parsedLines_ && !parsedLines_.isEmpty()) return params_;  // shared lines compare at once
  const QString text = sqlText();
  // Lines that changed but join to the same text keep the parsed names and any values already set
  // on them.
  if (text != parsedText_) {
    parsed_ = SqlText::parseParams(text);
    params_.setNames(parsed_.names);
    parsedText_ = text;
  }
  parsedLines_ = SQL;
  return params_;
}

SqlText::Parsed TIBQuery::parsedSelect() {
  params();
  return parsed_;
}

void TIBQuery::ExecSQL() { runStatement(); }

QString TIBTable::selectText() const { return QStringLiteral("select * from ") + TableName; }
