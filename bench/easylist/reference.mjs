// The reference engine's decisions and timing on the benchmark's corpus: one "1" (blocked) or
// "0" a record, then its figures. Used by tools/bench only, never by the browser.
import { readFileSync, writeFileSync } from 'node:fs';
import { FiltersEngine, Request } from '@ghostery/adblocker';

const [corpusPath, outPath, ...lists] = process.argv.slice(2);
const kinds = { subdocument: 'sub_frame' };

const loadStart = process.hrtime.bigint();
const engine = FiltersEngine.parse(lists.map((p) => readFileSync(p, 'utf8')).join('\n'));
const loadMs = Number(process.hrtime.bigint() - loadStart) / 1e6;

const records = readFileSync(corpusPath, 'utf8').split('\n').filter(Boolean).map((line) => {
  const [url, kind, page] = line.split('\t');
  return { url, type: kinds[kind] || kind, sourceUrl: page };
});
const decide = (r) => engine.match(Request.fromRawDetails(r)).match;
// A first pass warms the code up, as our side is compiled ahead of time.
for (const r of records) decide(r);
const times = new Float64Array(records.length);
const out = [];
for (let i = 0; i < records.length; ++i) {
  const start = process.hrtime.bigint();
  const blocked = decide(records[i]);
  times[i] = Number(process.hrtime.bigint() - start);
  out.push(blocked ? '1' : '0');
}
writeFileSync(outPath, out.join('\n') + '\n');
const sorted = Array.from(times).sort((a, b) => a - b);
const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
console.log(`reference_load_ms ${loadMs.toFixed(1)}`);
console.log(`reference_decision_ns median ${at(0.5).toFixed(0)} p99 ${at(0.99).toFixed(0)}`);
