// Connects to the TDS test server with tedious, an independent TDS client,
// runs one query as a batch and once through sp_executesql with a parameter,
// and prints each row as a JSON line for the calling script to compare.
//
// Settings come from the environment: TDS_PORT, TDS_CA_FILE (trusted CA; when
// empty the certificate is trusted as it is), TDS_USER, TDS_PASSWORD,
// TDS_DATABASE, TDS_QUERY.
'use strict';

const fs = require('fs');
const { Connection, Request, TYPES } = require('tedious');

const caFile = process.env.TDS_CA_FILE || '';
const config = {
  server: '127.0.0.1',
  authentication: {
    type: 'default',
    options: { userName: process.env.TDS_USER, password: process.env.TDS_PASSWORD },
  },
  options: {
    port: Number(process.env.TDS_PORT),
    database: process.env.TDS_DATABASE || 'master',
    encrypt: true,
    trustServerCertificate: caFile === '',
    cryptoCredentialsDetails: caFile === '' ? {} : { ca: fs.readFileSync(caFile) },
    connectTimeout: 10000,
    requestTimeout: 10000,
    useUTC: true,
  },
};

function show(value) {
  if (value instanceof Date) return value.toISOString();
  if (typeof value === 'bigint') return value.toString();
  return value;
}


function query(connection, text, withParameter) {
  return new Promise((resolve, reject) => {
    const rows = [];
    const request = new Request(text, (error) => (error ? reject(error) : resolve(rows)));
    request.on('row', (columns) => rows.push(columns.map((c) => show(c.value))));
    if (withParameter) {
      request.addParameter('marker', TYPES.NVarChar, 'tedious-check');
      connection.execSql(request);
    } else {
      connection.execSqlBatch(request);
    }
  });
}

const connection = new Connection(config);
const stop = setTimeout(() => {
  console.error('tedious-check: no answer in time');
  process.exit(3);
}, 30000);

connection.on('connect', async (error) => {
  if (error) {
    console.error('tedious-check: connect failed: ' + error.message);
    clearTimeout(stop);
    process.exit(1);
  }
  try {
    for (const [label, withParameter] of [['batch', false], ['rpc', true]]) {
      const rows = await query(connection, process.env.TDS_QUERY, withParameter);
      for (const row of rows) console.log(label + ' ' + JSON.stringify(row));
    }
    connection.close();
    clearTimeout(stop);
  } catch (e) {
    console.error('tedious-check: query failed: ' + e.message);
    clearTimeout(stop);
    process.exit(1);
  }
});
connection.connect();
