// The sign-in form: posts the worker number and password as JSON; the centre sets the session cookie.
"use strict";

document.addEventListener("DOMContentLoaded", () => {
  applyTexts();
  document.title = tr("signInTitle");
  for (const lang of ["zh", "en"])
    document.getElementById(`lang-${lang}`).addEventListener("click", () => { setLang(lang); applyTexts(); });
  const form = document.getElementById("signin-form");
  const error = document.getElementById("signin-error");
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    error.textContent = "";
    const body = JSON.stringify({
      workNo: document.getElementById("workNo").value,
      password: document.getElementById("password").value,
    });
    try {
      const r = await fetch("/api/signin", {
        method: "POST", headers: { "Content-Type": "application/json" }, body, credentials: "same-origin",
      });
      const answer = await r.json();
      if (answer.ok) { location.reload(); return; }
      const known = answer.code && TEXTS[currentLang()][`refused_${answer.code}`];
      error.textContent = r.status === 429 ? tr("tooMany", answer.retryAfter)
                        : known ? tr(`refused_${answer.code}`) : tr("refused", answer.error);
    } catch (e) {
      error.textContent = tr("refused", String(e));
    }
  });
});
