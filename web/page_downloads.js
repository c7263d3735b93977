// Downloads and Copy: what the page hands the student as files or on the clipboard.

// Saves text as the file name, of MIME type type.
function download(name, text, type) {
  const url = URL.createObjectURL(new Blob([text], {type: type}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The view file of state: an exercise as it was made while it is unchanged, else the
// view the core holds.
function viewFileText(state) {
  const exercise = state.exercise;
  if (exercise !== null && exercise.text !== null && exercise.query === state.query) return exercise.text;
  return core.viewFile();
}

// Copies the reports, and says whether it did or why not.
async function copyReports() {
  const say = (text) => change(Object.assign({}, state, {copyStatus: text}));
  say('');
  if (answersHidden(state)) {
    say(_('Not copied: the answers of the exercise are hidden. Check them or show them first.'));
    return;
  }
  if (!navigator.clipboard || !navigator.clipboard.writeText) {
    say(_('Not copied: this browser lets a page copy only from https or from this computer. Select the reports and copy them.'));
    return;
  }
  try {
    await navigator.clipboard.writeText(core.reports());
    say(_('Copied the reports.'));
  } catch (error) {
    say(formatText(_('Not copied: the browser refused (%s). Select the reports and copy them.'), error.name || String(error)));
  }
}

// A download of what holds the answers (make gives its text) waits while they are hidden.
function downloadAnswers(name, make, type) {
  if (answersHidden(state)) {
    change(Object.assign({}, state, {downloadStatus: _('Not downloaded: the answers of the exercise are hidden. Check them or show them first; the view file downloads.')}));
    return;
  }
  download(name, make(), type);
}
