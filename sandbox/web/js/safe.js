// The app answers "modifypassword" with the account service's reply: on success the change page of
// the signed-in user, else its message.
function passwordAnswer(reply) {
    if (typeof reply === 'string') {
        try { reply = JSON.parse(reply); } catch (e) { reply = {}; }
    }
    if (reply && reply.code === 0 && reply.data && typeof reply.data.url === 'string' &&
        /^https:\/\/[a-z.]*vexlo\.localhost(:[0-9]+)?\//.test(reply.data.url)) {
        location.href = reply.data.url;
        return;
    }
    document.getElementById('message').textContent = (reply && reply.msg) || '请先登录';
}
