#include "site/templates.h"

namespace kelvrane::site {

const char kLayoutTemplate[] = R"(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{title}} - Kelvrane</title>
<style>
body { font-family: "IPAGothic", sans-serif; margin: 1.5em auto; max-width: 960px; padding: 0 1em; color: #222; }
header { border-bottom: 2px solid #2f5d8a; padding-bottom: .4em; margin-bottom: 1em; }
header a { margin-right: 1.2em; color: #2f5d8a; text-decoration: none; font-weight: bold; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; }
table { border-collapse: collapse; margin: .6em 0; }
th, td { border: 1px solid #bbb; padding: .25em .6em; }
th { background: #e8eef5; } td.num { text-align: right; font-variant-numeric: tabular-nums; }
tr.mark td { background: #fff3b0; font-weight: bold; }
.marked { background: #fff3b0; border: 1px solid #d8b800; padding: .6em; margin: .6em 0; }
.error { background: #fde2e2; border: 1px solid #c33; padding: .6em; }
.note { color: #555; font-size: .9em; }
form.filters input { margin-right: .6em; }
button { font-size: 1em; padding: .3em 1.2em; }
footer { margin-top: 2em; border-top: 1px solid #ccc; color: #777; font-size: .85em; padding-top: .4em; }
</style>
</head>
<body>
<header><a href="/kelvrane/fftentry2.cgi?ACTION=noregist">結果一覧</a><a href="/kelvrane/ranking">プロセッサ順位</a></header>
<h1>{{title}}</h1>
{{>content}}
<footer>Kelvrane 結果サイト</footer>
</body>
</html>
)";

const char kConfirmTemplate[] = R"(<p>次の結果を登録します。内容を確かめて「登録する」を押してください。</p>
<table>
<tr><th>ハンドルネーム</th><td>{{handle}}</td></tr>
<tr><th>プロセッサ</th><td>{{cpu}}</td></tr>
<tr><th>OS</th><td>{{os}}</td></tr>
<tr><th>クロック</th><td>{{clock}}</td></tr>
<tr><th>論理プロセッサ数</th><td class="num">{{processors}}</td></tr>
<tr><th>スレッド数</th><td class="num">{{threads}}</td></tr>
<tr><th>スコア</th><td class="num">{{score}}</td></tr>
</table>
<form method="post" action="/kelvrane/fftsend2.cgi">
<input type="hidden" name="q" value="{{query}}">
<input type="hidden" name="t" value="{{issued}}">
<input type="hidden" name="token" value="{{token}}">
<button type="submit" id="confirm">登録する</button>
</form>
<p class="note">チェック値は送信途中の書き換えを見つけるためのもので、結果が本物であることまでは保証しません。</p>
)";

const char kListTemplate[] = R"({{#marked}}<div class="marked" id="marked">結果 #{{id}} を登録しました。{{threads}} スレッドの {{total}} 件中 {{place}} 位です。{{#has_median}}このプロセッサの中央値は {{median}} です。{{/has_median}}</div>
{{/marked}}<form method="get" action="/kelvrane/fftentry2.cgi" class="filters">
<input type="hidden" name="ACTION" value="noregist">
プロセッサ <input name="cpu" value="{{cpu}}" size="30">
スレッド数 <input name="threads" value="{{threads}}" size="4">
並び <select name="sort"><option value="score"{{#by_score}} selected{{/by_score}}>スコア順</option><option value="new"{{#by_new}} selected{{/by_new}}>新しい順</option></select>
<button type="submit">絞り込む</button>
</form>
<table>
<tr><th>順位</th><th>ハンドルネーム</th><th>プロセッサ</th><th>スレッド</th><th>スコア</th><th>日時 (UTC)</th><th></th></tr>
{{#rows}}<tr{{#row_mark}} class="mark" id="result-{{id}}"{{/row_mark}}><td class="num">{{position}}</td><td>{{handle}}</td><td><a href="{{cpu_link}}">{{cpu}}</a></td><td class="num">{{threads}}</td><td class="num">{{score}}</td><td>{{date}}</td><td><a href="/kelvrane/result?id={{id}}">#{{id}}</a></td></tr>
{{/rows}}</table>
{{^rows}}<p>該当する結果はありません。</p>{{/rows}}
<p>{{#prev}}<a href="{{prev}}">← 前のページ</a> {{/prev}}{{page}} ページ目{{#next}} <a href="{{next}}">次のページ →</a>{{/next}}</p>
)";

const char kRankingTemplate[] = R"(<p><a href="/kelvrane/ranking?threads=1">1 スレッド</a> | <a href="/kelvrane/ranking">全論理プロセッサ</a></p>
<form method="get" action="/kelvrane/ranking" class="filters">スレッド数 <input name="threads" value="{{threads}}" size="4"> <button type="submit">表示</button></form>
<p>{{view}}</p>
<table>
<tr><th>順位</th><th>プロセッサ</th><th>スレッド</th><th>中央値</th><th>四分位範囲</th><th>件数</th><th>送信者</th><th>信頼度</th><th>最高</th></tr>
{{#ranked}}<tr><td class="num">{{rank}}</td><td><a href="{{cpu_link}}">{{cpu}}</a></td><td class="num">{{threads}}</td><td class="num">{{median}}</td><td class="num">{{q1}} – {{q3}}</td><td class="num">{{results}}</td><td class="num">{{senders}}</td><td>{{mark}}</td><td class="num">{{best}}</td></tr>
{{/ranked}}</table>
<h2>参考: 結果が 5 件に満たないプロセッサ</h2>
<table>
<tr><th>プロセッサ</th><th>スレッド</th><th>中央値</th><th>件数</th><th>最高</th></tr>
{{#few}}<tr><td><a href="{{cpu_link}}">{{cpu}}</a></td><td class="num">{{threads}}</td><td class="num">{{median}}</td><td class="num">{{results}}</td><td class="num">{{best}}</td></tr>
{{/few}}</table>
<p>{{#prev}}<a href="{{prev}}">← 前のページ</a> {{/prev}}{{#next}}<a href="{{next}}">次のページ →</a>{{/next}}</p>
<p class="note">順位は送信者ごとの中央値をさらに中央値にしたもので決めます (同じ人の多数の送信が順位を動かさないように)。最高スコアは参考の列です。信頼度: ◎ 送信者 20 人以上、○ 10 人以上、△ それ未満。</p>
)";

const char kCpuTemplate[] = R"(<h2>スレッド数ごとの中央値</h2>
<svg xmlns="http://www.w3.org/2000/svg" width="640" height="240" viewBox="0 0 640 240" role="img" aria-label="スレッド数ごとの中央値">
<line x1="40" y1="210" x2="630" y2="210" stroke="#444"/>
{{#medians}}<rect x="{{x}}" y="{{y}}" width="{{w}}" height="{{h}}" fill="#4a7ab5"><title>{{label}} スレッド: {{value}}</title></rect><text x="{{tx}}" y="226" font-size="11" text-anchor="middle">{{label}}</text><text x="{{tx}}" y="{{ty}}" font-size="10" text-anchor="middle">{{value}}</text>
{{/medians}}</svg>
<table>
<tr><th>スレッド</th><th>中央値</th><th>四分位範囲</th><th>件数</th><th>送信者</th><th>最高</th></tr>
{{#groups}}<tr><td class="num"><a href="{{link}}">{{threads}}</a></td><td class="num">{{median}}</td><td class="num">{{q1}} – {{q3}}</td><td class="num">{{results}}</td><td class="num">{{senders}}</td><td class="num">{{best}}</td></tr>
{{/groups}}</table>
<h2>{{shown_threads}} スレッドのスコア分布</h2>
<svg xmlns="http://www.w3.org/2000/svg" width="640" height="240" viewBox="0 0 640 240" role="img" aria-label="スコアの分布">
<line x1="40" y1="210" x2="630" y2="210" stroke="#444"/>
{{#histogram}}<rect x="{{x}}" y="{{y}}" width="{{w}}" height="{{h}}" fill="#7aa66a"><title>{{label}}: {{value}} 件</title></rect>
{{/histogram}}<text x="40" y="226" font-size="11">{{low}}</text><text x="630" y="226" font-size="11" text-anchor="end">{{high}}</text>
</svg>
<p><a href="{{list_link}}">このプロセッサの結果一覧</a></p>
)";

const char kResultTemplate[] = R"(<table>
<tr><th>ハンドルネーム</th><td>{{handle}}</td></tr>
<tr><th>プロセッサ</th><td><a href="{{cpu_link}}">{{cpu}}</a></td></tr>
<tr><th>OS</th><td>{{os}}</td></tr>
<tr><th>クロック</th><td>{{clock}}</td></tr>
<tr><th>論理プロセッサ数</th><td class="num">{{processors}}</td></tr>
<tr><th>スレッド数</th><td class="num">{{threads}}</td></tr>
<tr><th>スコア</th><td class="num">{{score}}</td></tr>
<tr><th>登録日時 (UTC)</th><td>{{date}}</td></tr>
</table>
)";

const char kErrorTemplate[] = R"(<p class="error">{{message}}</p>
<p><a href="/kelvrane/fftentry2.cgi?ACTION=noregist">結果一覧へ</a></p>
)";

}  // namespace kelvrane::site
