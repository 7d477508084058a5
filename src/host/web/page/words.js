// What the page says when something goes wrong, in the viewer's words rather than the command
// line's: the show's own lines on its error output, and the reasons a song could not be fetched.

// A line the show wrote to its error output (without "korvadin: "), as the page says it.
export function pageWordsFor(line) {
  const text = line.replace(/^korvadin: /, '');
  const card = text.match(/^korvadin\.cfg asks for (.*); the virtual PC has (.*) \(korvadin --setup chooses again\)$/);
  if (card)
    return `The sound setup asks for ${card[1]}, which this virtual PC cannot seat beside ${card[2]}, ` +
      'so the show is silent. Choose another card with "sound setup".';
  const failure = text.match(/^the show ended on an error: (.*)$/);
  if (failure) return `The show stopped: ${failure[1]}.`;
  return text;
}

// Why fetching the song at `url` failed: an HTTP answer, or the browser's bare TypeError, which
// is all a page learns when another server does not let it read the file or cannot be reached.
export function songFetchWords(url, error, response = null) {
  const where = `The song at ${url} could not be fetched`;
  if (response) return `${where}: the server answered ${response.status}${response.statusText ? ` ${response.statusText}` : ''}.`;
  if (error instanceof TypeError)
    return `${where}: its server could not be reached, or does not let other sites' pages read it (it must send Access-Control-Allow-Origin).`;
  return `${where}: ${error.message || error}.`;
}
